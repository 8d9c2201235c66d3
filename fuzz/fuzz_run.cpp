// Fuzzes a whole run: any tagline file, command line and keys, with a fixed clock and seed, in
// door mode or not, with a message and the BBS's info files or not.
//
// The input is the command line, a LF, the bytes typed, a NUL, then the files; a part whose
// separator is missing is empty, and without the NUL there are no files. The command line's
// leading words that begin with "--" are the program's own options, read as main reads them
// (a line they make no run of is read and nothing more); the rest of it, as one argument, is
// the command tail. A tab in the command line ends it, and what follows up to the LF is the
// caller's name, as --caller would give it. The files are separated by three NULs (the reader
// drops NULs, so they mean nothing to it): the tagline file, then qcar.cfg (or the file
// --config names; without it the run makes its own default one), then the message that
// --message names, then MSGINF and EDITOR.INF beside it. The typed bytes go through the
// terminal's key decoder, in the charset --charset names (CP437 for auto), and every frame the
// run shows is rendered in a profile the input picks and replayed on the test terminal, which
// must show the model cell for cell after each one. So that no run reaches outside its folder,
// "/" and "\" in the typed bytes, the files and the names of --config and --message become
// "_": a typed, configured, redirected or given name can then only name a file in the folder,
// or in the one folder below it, "offered", which a line of qcar.cfg that begins "offered_"
// names (it holds the tagline file too, and OTHER.TAG), as a sysop offers a folder of files
// to the callers of --door.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "board/caller_name.h"
#include "console/keys.h"
#include "files/files.h"
#include "files/line_copies.h"
#include "files/line_rules.h"
#include "flow/driver.h"
#include "flow/options.h"
#include "output/message_tag.h"
#include "fuzz_support.h"
#include "selection/tagline_file.h"
#include "settings/settings.h"
#include "support/replay_display.h"
#include "support/scripted_console.h"
#include "support/test_terminal.h"
#include "system/clock.h"
#include "system/command_tail.h"
#include "system/random_numbers.h"
#include "system/run_state.h"
#include "terminal/key_decoder.h"
#include "text/charset.h"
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

// The folder beside the tagline file's that a configuration may name, as a sysop names the
// folder of the files a caller may pick: "offered_" at the start of a line of qcar.cfg is
// "offered/" (once: nothing can climb out of it).
constexpr char kOffered[] = "offered";

std::string namingTheOfferedFolder(std::string config) {
  const std::string written = std::string(kOffered) + "_";
  for (std::size_t at = 0; at < config.size(); ++at) {
    bool lineStart = at == 0 || config[at - 1] == '\r' || config[at - 1] == '\n';
    if (lineStart && config.compare(at, written.size(), written) == 0)
      config[at + written.size() - 1] = '/';
  }
  return config;
}

std::string withoutNuls(std::string_view bytes) {
  std::string out;
  for (char c : bytes)
    if (c != '\0') out.push_back(c);
  return out;
}

std::vector<std::string> keysOf(std::string_view typed, Charset charset) {
  KeyDecoder decoder(charset);
  std::vector<std::string> keys;
  decoder.feed(typed, 0, keys);
  decoder.finish(keys);
  return keys;
}

bool isAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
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
    // Variables change the line as it is written, and so may the block's charset a line that
    // is not all ASCII.
    if (line.find('@') != std::string::npos || !isAscii(line)) {
      variables = true;
      continue;
    }
    // Written in the block's one charset: the line's own bytes, or converted into the other.
    for (qcar::Charset charset : {qcar::Charset::Cp437, qcar::Charset::Utf8}) {
      std::string written = qcar::convertText(line, qcar::lineCharset(line), charset);
      if (tag.compare(0, head.size() + written.size() + end.size() + 8,
                      head + written + end + "--- QCAR") == 0)
        return;
    }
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
// A caller's line that the chooser would follow to another file is not appended in door mode,
// nor is a line that the file holds already by the copy rule: one of the lines it reads as
// holds the same characters, letter case folded, blanks at the ends dropped and runs of them
// as one.
// A line that is not all ASCII goes in in the tagline file's charset: not checked here.
void checkTypedTag(const std::string& before, const std::vector<std::string>& keys, bool door) {
  for (const std::string& key : keys)
    if (key.size() > 1 && key[0] != '\0') return;  // a UTF-8 character
  std::string after = readFile("TAGLINES");
  std::optional<std::string> line = typedLine(keys);
  if (line && !isAscii(*line)) return;
  if (before.empty() || !line ||
      (door && classifyLine(*line, false, true) == LineKind::Redirect)) {
    FUZZ_CHECK(after == before);
    return;
  }
  std::string kept = before;
  std::size_t window = std::min<std::size_t>(kept.size(), 128);
  std::size_t mark = kept.find('\x1a', kept.size() - window);
  if (mark != std::string::npos) kept.erase(mark);
  std::size_t last = kept.find_last_not_of('\0');
  bool lineOpen = last != std::string::npos && kept[last] != '\r' && kept[last] != '\n';
  // The line goes in in the file's charset: CP437 when a line holds CP437 bytes, else UTF-8
  // when one is UTF-8, else the terminal's (CP437 here); what the CP437 keys typed reads as
  // UTF-8 only as the UTF-8 of their glyphs.
  std::string typed = *line;
  if (qcar::lineCharset(typed) == qcar::Charset::Utf8)
    typed = qcar::convertText(typed, qcar::Charset::Cp437, qcar::Charset::Utf8);
  qcar::Charset fileCharset = qcar::Charset::Cp437;
  bool utf8Lines = false, cp437Lines = false;
  for (const std::string& each : linesOf(before)) {
    bool plain = std::all_of(each.begin(), each.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain) continue;
    (qcar::lineCharset(each) == qcar::Charset::Utf8 ? utf8Lines : cp437Lines) = true;
  }
  if (utf8Lines && !cp437Lines) fileCharset = qcar::Charset::Utf8;
  std::string written = qcar::convertText(typed, qcar::lineCharset(typed), fileCharset);
  // A line the file holds already, whatever its case and blanks, is not added again: the
  // line is still the tag, and the caller is told it was there.
  std::vector<std::string> lines = linesOf(before);
  std::string form = qcar::comparedForm(written);
  bool held = std::any_of(lines.begin(), lines.end(),
                          [&form](const std::string& l) { return qcar::comparedForm(l) == form; });
  FUZZ_CHECK(qcar::runState.tagAlreadyInFile == held);
  if (held) {
    FUZZ_CHECK(after == before);
    return;
  }
  FUZZ_CHECK(after == kept + (lineOpen ? "\r\n" : "") + written + "\r\n");
}

// The text with every line end (CR LF, CR alone, LF alone) as LF.
std::string withLfEnds(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i] == '\r' ? '\n' : text[i]);
  }
  return out;
}

// The message after a run that wrote this tag: what it held up to an end mark in its last 128
// bytes, then the block in the message's own line ends, a line end first when its last line
// had none.
void checkTaggedMessage(const std::string& before, const std::string& after,
                        const std::string& tag) {
  std::string kept = before;
  std::size_t window = std::min<std::size_t>(kept.size(), 128);
  std::size_t mark = kept.find('\x1a', kept.size() - window);
  if (mark != std::string::npos) kept.erase(mark);
  FUZZ_CHECK(after.compare(0, kept.size(), kept) == 0);
  std::string added = withLfEnds(std::string_view(after).substr(std::min(kept.size(), after.size())));
  std::string block = withLfEnds(tag);
  FUZZ_CHECK(added == block || added == "\n" + block);
}

bool isThere(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

std::set<std::string> folderEntries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

// Whether the path (a name in the folder, or in the offered one) is the tagline file that
// qcar.cfg's last line names, by the DOS rules: any letter case, final points for no extension.
bool namesConfiguredTagFile(const std::string& path, const std::string& config) {
  std::vector<std::string> lines = linesOf(config);
  std::string configured = lines.size() >= 5 ? lines[4] : "TAGLINES.";
  std::size_t last = configured.find_last_not_of('.');
  if (last != std::string::npos) configured.erase(last + 1);
  return upperCased(path) == upperCased(configured);
}

// Whether a temporary of qcar's own is left in the folder (a message given that name aside).
bool temporaryLeft(const std::string& message) {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".qcar-", 0) == 0 && name != message) return true;
  }
  return false;
}

}  // namespace
}  // namespace qcar::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qcar::fuzzing;
  enterCleanFolder();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t lf = input.find('\n');
  std::string_view line = input.substr(0, lf);
  std::size_t tab = line.find('\t');
  std::string commandLine = withoutNuls(line.substr(0, tab));
  std::vector<std::string> arguments;
  std::size_t at = 0;
  while (at < commandLine.size() && commandLine.compare(at, 2, "--") == 0) {
    std::size_t blank = commandLine.find(' ', at);
    arguments.push_back(commandLine.substr(at, blank - at));
    at = blank == std::string::npos ? commandLine.size() : blank + 1;
  }
  if (at < commandLine.size()) arguments.push_back(commandLine.substr(at));
  qcar::ParsedOptions parsed = qcar::parseOptions(arguments);
  if (!parsed.complaint.empty() || parsed.options.version) return 0;
  const qcar::Options& options = parsed.options;
  const qcar::Charset charset =
      options.charset == "utf8" ? qcar::Charset::Utf8 : qcar::Charset::Cp437;
  std::optional<std::string> caller = options.caller;
  if (!caller && tab != std::string_view::npos) caller = withoutNuls(line.substr(tab + 1));
  const std::string configName = withinFolder(options.configFile);
  const std::string messageName = withinFolder(options.messageFile);

  std::string_view rest = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
  std::size_t nul = rest.find('\0');
  std::string_view typed = rest.substr(0, nul);
  // The files, each up to the next three NULs: taglines, qcar.cfg, message, MSGINF, EDITOR.INF.
  std::vector<std::string> files;
  if (nul != std::string_view::npos) {
    std::string_view all = rest.substr(nul + 1);
    for (;;) {
      std::size_t end = all.find(std::string_view("\0\0\0", 3));
      files.push_back(withinFolder(all.substr(0, end)));
      if (end == std::string_view::npos || files.size() == 5) break;
      all.remove_prefix(end + 3);
    }
  }
  const std::string taglines = files.size() > 0 ? files[0] : "";
  const std::string configFile = configName.empty() ? "qcar.cfg" : configName;
  const std::string theirMessage = files.size() > 2 ? files[2] : "";
  if (files.size() > 0) writeFile("TAGLINES", taglines);
  if (files.size() > 1) writeFile(configFile, namingTheOfferedFolder(files[1]));
  // The offered folder holds the same taglines and one more file.
  std::filesystem::create_directory(kOffered);
  if (files.size() > 0) writeFile(std::string(kOffered) + "/TAGLINES", taglines);
  writeFile(std::string(kOffered) + "/OTHER.TAG", "Another quip\r\n");
  if (files.size() > 3) writeFile("MSGINF", files[3]);
  if (files.size() > 4) writeFile("EDITOR.INF", files[4]);
  // A message under the name of another file or a folder of the run is that one; its checks are
  // the message's no longer.
  const std::set<std::string> others = {"TAGLINES",   "QCAR.CFG", "THETAG.TXT",
                                        "MSGINF",     "EDITOR.INF", "OFFERED",
                                        qcar::upperCased(configFile)};
  const bool ownMessage = !messageName.empty() && !others.count(qcar::upperCased(messageName)) &&
                          messageName != "." && messageName != ".." &&
                          messageName.compare(0, 6, ".qcar-") != 0;
  if (!messageName.empty() && files.size() > 2) writeFile(messageName, theirMessage);
  // A name too long for the folder makes no file.
  const bool messageWritten = !messageName.empty() && isThere(messageName);
  // An empty qcar.cfg is filled with the defaults, as a missing one is.
  const bool ownConfig = !configName.empty() || (files.size() > 1 && !files[1].empty());
  const std::set<std::string> before = folderEntries(".");
  const std::set<std::string> offeredBefore = folderEntries(kOffered);

  static FixedClock clock;
  qcar::installClock(&clock);
  qcar::resetRunState();
  qcar::resetRandom(1);
  qcar::setCommandArguments(options.help ? std::vector<std::string>{"/?"} : options.tail);
  qcar::runState.terminalCharset = charset;
  if (!options.tagCharset.empty())
    qcar::runState.tagCharset =
        options.tagCharset == "utf8" ? qcar::Charset::Utf8 : qcar::Charset::Cp437;
  qcar::setConfigFile(configName);
  qcar::setDoorMode(options.door);
  qcar::setMessageFile(messageName);
  if (caller) qcar::setCallerName(qcar::cleanCallerName(*caller));
  std::vector<std::string> keys = keysOf(withinFolder(typed), charset);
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
    FUZZ_CHECK(!temporaryLeft(messageName));
  }
  if (!ownConfig && switches != "/?" && !has("/MENU") && (messageName.empty() || ownMessage)) {
    if (has("/INPUT")) {
      // With a message, a run that wrote no tag may have ended before the entry screen.
      if (messageName.empty() || !tag.empty()) checkTypedTag(taglines, keys, options.door);
    } else {
      checkRandomChoice(taglines, tag, has("/NOLF") && !has("/PCB"), !qcar::callerName().empty());
    }
  }
  if (ownMessage) {
    // A message is never made, is left as it was by a run that wrote no tag, and otherwise
    // ends in the very block of THETAG.TXT.
    if (!messageWritten)
      FUZZ_CHECK(!isThere(messageName));
    else if (tag.empty())
      FUZZ_CHECK(readFile(messageName) == theirMessage);
    else
      checkTaggedMessage(theirMessage, readFile(messageName), tag);
    // The info files are only read.
    if (files.size() > 3) FUZZ_CHECK(readFile("MSGINF") == files[3]);
    if (files.size() > 4) FUZZ_CHECK(readFile("EDITOR.INF") == files[4]);
  }
  if (options.door) {
    // Nothing a caller types makes a file: the only new ones are the tag, the configuration's
    // defaults and the tagline file it names, which the check makes when it is missing.
    std::string config = readFile(configFile);
    for (const std::string& name : folderEntries("."))
      if (!before.count(name))
        FUZZ_CHECK(name == "THETAG.TXT" || name == configFile ||
                   namesConfiguredTagFile(name, config));
    for (const std::string& name : folderEntries(kOffered))
      if (!offeredBefore.count(name))
        FUZZ_CHECK(namesConfiguredTagFile(std::string(kOffered) + "/" + name, config));
  }

  qcar::abandonAllFiles();
  qcar::installClock(nullptr);
  qcar::resetRunState();
  return 0;
}
