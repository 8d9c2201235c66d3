// Fuzzes a whole run: any tagline file, command tail and keys, with a fixed clock and seed.
//
// The input is the command tail, a LF, the bytes typed, a NUL, then the tagline file; a part
// whose separator is missing is empty, and without the NUL there is no tagline file. A tab in
// the tail ends it, and what follows up to the LF is the caller's name (--caller). Three NULs
// in the tagline file end it, and what follows them is qcar.cfg (the reader drops NULs, so
// they mean nothing to it); without them the run makes its own default qcar.cfg. The typed
// bytes go through the terminal's key decoder, and every frame the run shows is rendered in a
// profile the input picks and replayed on the test terminal, which must show the model cell
// for cell after each one. So that no run reaches outside its folder, "/"
// and "\" in the typed bytes and the files become "_": a typed, configured or redirected name
// can then only name a file in the folder.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/caller_name.h"
#include "console/keys.h"
#include "files/files.h"
#include "files/line_rules.h"
#include "flow/driver.h"
#include "fuzz_support.h"
#include "support/replay_display.h"
#include "support/scripted_console.h"
#include "support/test_terminal.h"
#include "system/clock.h"
#include "system/command_tail.h"
#include "system/random_numbers.h"
#include "system/run_state.h"
#include "terminal/key_decoder.h"
#include "text/letter_case.h"

namespace qcar::fuzzing {
namespace {

class FixedClock : public Clock {
 public:
  LocalTime now() override { return {1999, 12, 24, 13, 45, 30, 250'000'000}; }
};

std::string withinFolder(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out)
    if (c == '/' || c == '\\') c = '_';
  return out;
}

std::vector<std::string> keysOf(std::string_view typed) {
  KeyDecoder decoder(Charset::Cp437);
  std::vector<std::string> keys;
  decoder.feed(typed, 0, keys);
  decoder.finish(keys);
  return keys;
}

bool holdsIgnoringCase(const std::string& line, std::string_view marker) {
  return upperCased(line).find(marker) != std::string::npos;
}

// A random choice under the default qcar.cfg from a file without redirects writes one of the
// file's taglines after the default header and prefix, and writes nothing when the file has
// none. Never chosen: blank lines, a lone blank, comments, and name markers without a name.
void checkRandomChoice(const std::string& taglines, const std::string& tag, bool stripLineFeeds,
                       bool callerKnown) {
  std::vector<std::string> eligible;
  for (const std::string& line : linesOf(taglines)) {
    if (holdsIgnoringCase(line, "@FILE@")) return;
    if (line.empty() || line == " " || line[0] == ';') continue;
    if (!callerKnown && (holdsIgnoringCase(line, "@FN@") || holdsIgnoringCase(line, "@N@") ||
                         holdsIgnoringCase(line, "@LN@")))
      continue;
    eligible.push_back(line);
  }
  if (eligible.empty()) {
    FUZZ_CHECK(tag.empty());
    return;
  }
  if (tag.empty()) return;  // a run-time error, such as a line too long
  const std::string end = stripLineFeeds ? "\r" : "\r\n";
  const std::string head = " \r " + end + "... ";
  bool variables = false;
  for (const std::string& line : eligible) {
    // Variables change the line as it is written.
    if (line.find('@') != std::string::npos) {
      variables = true;
      continue;
    }
    if (tag.compare(0, head.size() + line.size() + end.size() + 8,
                    head + line + end + "--- QCAR") == 0)
      return;
  }
  FUZZ_CHECK(variables);
}

// The line the line editor makes of these keys: Backspace rubs out, other control and
// extended keys do nothing, 255 characters at most; nothing when the keys end on an empty line.
std::optional<std::string> typedLine(const std::vector<std::string>& keys) {
  std::string line;
  for (const std::string& key : keys) {
    if (key.size() != 1) continue;
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c == kEnter) return line;
    if (c == kBackspace) {
      if (!line.empty()) line.pop_back();
    } else if (c >= 32 && line.size() < 255) {
      line.push_back(static_cast<char>(c));
    }
  }
  if (line.empty()) return std::nullopt;
  return line;
}

// "/INPUT" appends the typed line to the tagline file, where a Ctrl-Z in its last 128 bytes
// stood, after a CR LF when the last byte before it other than NUL ends no line; a file with
// no data gives no prompt at all.
void checkTypedTag(const std::string& before, const std::vector<std::string>& keys) {
  std::string after = readFile("TAGLINES");
  std::optional<std::string> line = typedLine(keys);
  if (before.empty() || !line) {
    FUZZ_CHECK(after == before);
    return;
  }
  std::string kept = before;
  std::size_t window = std::min<std::size_t>(kept.size(), 128);
  std::size_t mark = kept.find('\x1a', kept.size() - window);
  if (mark != std::string::npos) kept.erase(mark);
  std::size_t last = kept.find_last_not_of('\0');
  bool lineOpen = last != std::string::npos && kept[last] != '\r' && kept[last] != '\n';
  FUZZ_CHECK(after == kept + (lineOpen ? "\r\n" : "") + *line + "\r\n");
}

// Whether a temporary of qcar's own is left in the folder.
bool temporaryLeft() {
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind(".qcar-", 0) == 0) return true;
  return false;
}

}  // namespace
}  // namespace qcar::fuzzing

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qcar::fuzzing::keepPathsAbsolute(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qcar::fuzzing;
  enterCleanFolder();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t lf = input.find('\n');
  std::string_view line = input.substr(0, lf);
  std::size_t tab = line.find('\t');
  std::string tail;
  for (char c : line.substr(0, tab))
    if (c != '\0') tail.push_back(c);
  std::string caller;
  if (tab != std::string_view::npos)
    for (char c : line.substr(tab + 1))
      if (c != '\0') caller.push_back(c);
  std::string_view rest = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
  std::size_t nul = rest.find('\0');
  std::string_view typed = rest.substr(0, nul);
  std::string taglines;
  bool ownConfig = false;
  if (nul != std::string_view::npos) {
    std::string_view files = rest.substr(nul + 1);
    std::size_t config = files.find(std::string_view("\0\0\0", 3));
    taglines = withinFolder(files.substr(0, config));
    writeFile("TAGLINES", taglines);
    ownConfig = config != std::string_view::npos;
    if (ownConfig) writeFile("qcar.cfg", withinFolder(files.substr(config + 3)));
  }

  static FixedClock clock;
  qcar::installClock(&clock);
  qcar::resetRunState();
  qcar::resetRandom(1);
  qcar::setCommandArguments(tail.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{tail});
  qcar::setCallerName(qcar::cleanCallerName(caller));
  std::vector<std::string> keys = keysOf(withinFolder(typed));
  qcar::RunOutcome outcome;
  {
    const auto& setups = qcar::testing::kTerminalSetups;
    qcar::testing::ReplayDisplay replay(setups[size % std::size(setups)]);
    qcar::testing::ScriptedConsole console;
    console.display().also = &replay;
    console.keys().add(keys);
    outcome = qcar::runQcar();
    qcar::console().present();
    for (const qcar::testing::ReplayDisplay::Frame& frame : replay.frames)
      FUZZ_CHECK(frame.differences.empty());
    FUZZ_CHECK(replay.terminal.faults.empty());
    const qcar::ScreenModel& screen = console.screen();
    FUZZ_CHECK(screen.cursorRow() >= 1 && screen.cursorRow() <= qcar::ScreenModel::kRows);
    FUZZ_CHECK(screen.cursorColumn() >= 1 && screen.cursorColumn() <= qcar::ScreenModel::kColumns);
  }
  // Every way out closes every file.
  FUZZ_CHECK(qcar::freeFileNumber() == 1);
  // A run that reached the error report ends with 0; only a failure before it gives 1.
  FUZZ_CHECK(outcome.status == 0 || (outcome.status == 1 && !outcome.message.empty()));
  // A tag, when one was written, starts with the lead line.
  std::string tag = readFile("THETAG.TXT");
  FUZZ_CHECK(tag.empty() || tag.compare(0, 2, " \r") == 0);
  std::string switches = qcar::commandTail();
  auto has = [&switches](const char* text) { return switches.find(text) != std::string::npos; };
  if (!ownConfig && !has("/MENU")) {
    // Where no file name can come from the input: a THETAG.TXT is a whole block, and the
    // run, however it ended, left no temporary behind.
    FUZZ_CHECK(tag.empty() || (tag.find("--- QCAR") != std::string::npos &&
                               tag.compare(tag.size() - 2, 2, "\r\n") == 0));
    FUZZ_CHECK(!temporaryLeft());
  }
  if (!ownConfig && switches != "/?" && !has("/MENU")) {
    if (has("/INPUT"))
      checkTypedTag(taglines, keys);
    else
      checkRandomChoice(taglines, tag, has("/NOLF") && !has("/PCB"), !qcar::callerName().empty());
  }

  qcar::abandonAllFiles();
  qcar::installClock(nullptr);
  qcar::resetRunState();
  return 0;
}
