// Fuzzes loadSettings: any bytes as qcar.cfg and any command tail, with a silent console.
//
// The input is the command tail, a LF, then the bytes of qcar.cfg; without a LF the whole input
// is the tail and there is no qcar.cfg at all.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/files.h"
#include "files/line_rules.h"
#include "flow/driver.h"
#include "fuzz_support.h"
#include "settings/settings.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "system/command_tail.h"
#include "system/numbers.h"
#include "system/run_error.h"
#include "text/charset.h"

namespace qcar::fuzzing {
namespace {

constexpr char kDefaultConfig[] = "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n";

// What loadSettings should make of these five lines and this tail, or the error it raises.
struct Outcome {
  int error = 0;
  Settings settings;
};

// The columns a header line takes, accent included: a CP437 line a column a byte; a UTF-8 one
// (well formed, with a character of two bytes or more) the columns its characters take.
std::size_t headerColumns(const std::string& line) {
  if (lineCharset(line) == Charset::Cp437) return line.size();
  std::size_t columns = textColumns(line, Charset::Utf8);
  // Printable characters below U+0300 (the soft hyphen aside) take a column each: none of them
  // is wide, joins another or goes.
  std::u32string characters = decodeText(line, Charset::Utf8);
  if (std::all_of(characters.begin(), characters.end(), [](char32_t c) {
        return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300 && c != 0xAD);
      }))
    FUZZ_CHECK(columns == characters.size());
  return columns;
}

// A header with the accent, centred by its columns; false when it is too long to centre
// (error 5).
bool centred(std::string& line) {
  if (line.empty() || line[0] != '`') return true;
  long long pad = roundHalfEven((80.0 - static_cast<double>(headerColumns(line))) / 2.0);
  if (pad < 0) return false;
  line = std::string(static_cast<std::size_t>(pad), ' ') + line.substr(1);
  return true;
}

Outcome expectedOutcome(const std::string& config, const std::string& tail) {
  Outcome out;
  std::vector<std::string> lines = linesOf(config);
  for (std::size_t i = 0; i < 5; ++i) {
    if (i == lines.size()) return {62, {}};
    if (lines[i].size() > kMaxLineLength) return {14, {}};
  }
  Settings& s = out.settings;
  s.title1 = lines[0];
  s.title2 = lines[1];
  s.title3 = lines[2];
  s.tagPrefix = lines[3];
  s.tagFile = lines[4];
  if (!centred(s.title1) || !centred(s.title2) || !centred(s.title3)) return {5, {}};
  s.centerTag = !s.tagPrefix.empty() && s.tagPrefix[0] == '`';
  // Switches anywhere in the tail, in any case; of the edition switches the last listed wins.
  auto has = [&tail](const char* text) { return tail.find(text) != std::string::npos; };
  s.stripLineFeeds = has("/NOLF") && !has("/PCB");
  if (has("/ORIGIN")) s.originLine = kBuiltInOrigin;
  const std::pair<const char*, const char*> editions[] = {
      {"/OS2", "-OS/2"}, {"/TG", "/TG"}, {"/PCB", "/PCB"}, {"/WC", "/WC!"},    {"/RBBS", "/RBBS"},
      {"/TAG", "/Tag"},  {"/RG", "/RG"}, {"/SF", "/SF"},   {"/TBBS", "/TBBS"}, {"/QBBS", "/QBBS"},
  };
  for (const auto& [text, suffix] : editions)
    if (has(text)) s.editionSuffix = suffix;
  return out;
}

}  // namespace
}  // namespace qcar::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qcar::fuzzing;
  using qcar::settings;
  enterCleanFolder();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t lf = input.find('\n');
  // A command line holds no NUL.
  std::string tail;
  for (char c : input.substr(0, lf))
    if (c != '\0') tail.push_back(c);
  bool haveConfig = lf != std::string_view::npos;
  std::string config = haveConfig ? std::string(input.substr(lf + 1)) : std::string();
  if (haveConfig) writeFile("qcar.cfg", config);
  // An empty one that nobody has touched for a while, so that the run fills it in: one emptied a
  // moment ago may be in the middle of being saved, and is left alone.
  if (haveConfig && config.empty()) qcar::testing::ageFile("qcar.cfg");

  qcar::giveDefaults();
  qcar::setCommandArguments(tail.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{tail});
  Outcome expected = expectedOutcome(config.empty() ? kDefaultConfig : config, qcar::commandTail());
  int error = 0;
  {
    qcar::testing::ScriptedConsole console;
    try {
      qcar::loadSettings();
    } catch (const qcar::RunError& e) {
      error = e.code;
    }
  }
  qcar::abandonAllFiles();

  FUZZ_CHECK(error == expected.error);
  // An existing configuration is only read; a missing or empty one gets the defaults.
  FUZZ_CHECK(readFile("qcar.cfg") == (config.empty() ? kDefaultConfig : config));
  if (error == 0) {
    const qcar::Settings& want = expected.settings;
    FUZZ_CHECK(settings.title1 == want.title1);
    FUZZ_CHECK(settings.title2 == want.title2);
    FUZZ_CHECK(settings.title3 == want.title3);
    FUZZ_CHECK(settings.tagPrefix == want.tagPrefix);
    FUZZ_CHECK(settings.tagFile == want.tagFile);
    FUZZ_CHECK(settings.centerTag == want.centerTag);
    FUZZ_CHECK(settings.stripLineFeeds == want.stripLineFeeds);
    FUZZ_CHECK(settings.originLine == want.originLine);
    FUZZ_CHECK(settings.editionSuffix == want.editionSuffix);
  }
  return 0;
}
