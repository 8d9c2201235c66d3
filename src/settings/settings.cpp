// Loading qcar.cfg (or the file --config names) and applying the command-line switches.
#include "settings/settings.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "files/dos_path.h"
#include "files/file_system.h"
#include "files/file_writes.h"
#include "files/files.h"
#include "system/command_tail.h"
#include "system/numbers.h"
#include "system/run_error.h"
#include "system/run_state.h"
#include "text/charset.h"

namespace qcar {

Settings settings;
std::string currentTag;

// 39 characters, as wide as the origin lines of the boards that used it.
const char* const kBuiltInOrigin = " * Origin: The Quip Carousel (555-0142)";

namespace {

constexpr char kGraveAccent = '`';

void openConfig(int n, FileMode mode, FileAccess access) {
  // With no --config, qcar.cfg in the current folder by its DOS name.
  if (runState.configPath.empty())
    openFile("qcar.cfg", n, mode, access, FileSharing::Shared);
  else
    openNativeFile(runState.configPath, n, mode, access, FileSharing::Shared);
}

// A header line that begins with the accent is centred on 80 columns and loses the accent; the
// columns are those its characters take, accent included, in the line's own charset.
void centreHeader(std::string& line) {
  if (line.empty() || line[0] != kGraveAccent) return;
  double columns = static_cast<double>(textColumns(line, lineCharset(line)));
  long long pad = roundHalfEven((80.0 - columns) / 2.0);
  if (pad < 0) raiseRunError(5);
  line = std::string(static_cast<std::size_t>(pad), ' ') + line.substr(1);
}

struct SwitchRule {
  std::string_view text;
  void (*apply)(Settings&);
};

// In this order; when several match, the last one wins.
constexpr SwitchRule kSwitches[] = {
    {"/OS2", [](Settings& s) { s.editionSuffix = "-OS/2"; }},
    {"/NOLF", [](Settings& s) { s.stripLineFeeds = true; }},
    {"/TG", [](Settings& s) { s.editionSuffix = "/TG"; }},
    {"/PCB",
     [](Settings& s) {
       s.editionSuffix = "/PCB";
       s.stripLineFeeds = false;
     }},
    {"/ORIGIN", [](Settings& s) { s.originLine = kBuiltInOrigin; }},
    {"/WC", [](Settings& s) { s.editionSuffix = "/WC!"; }},
    {"/RBBS", [](Settings& s) { s.editionSuffix = "/RBBS"; }},
    {"/TAG", [](Settings& s) { s.editionSuffix = "/Tag"; }},
    {"/RG", [](Settings& s) { s.editionSuffix = "/RG"; }},
    {"/SF", [](Settings& s) { s.editionSuffix = "/SF"; }},
    {"/TBBS", [](Settings& s) { s.editionSuffix = "/TBBS"; }},
    {"/QBBS", [](Settings& s) { s.editionSuffix = "/QBBS"; }},
};

// Opens the configuration to be read when it is there and holds anything, and says whether it
// did. A missing one is not created to be measured: the defaults appear under its name whole,
// or not at all.
bool openConfigWithData(int n) {
  try {
    openConfig(n, FileMode::Input, FileAccess::Read);
  } catch (const RunError& e) {
    if (e.code == 53) return false;
    throw;
  }
  if (fileLength(n) != 0) return true;
  closeFile(n);
  return false;
}

}  // namespace

std::vector<std::string> editionSuffixes() {
  std::vector<std::string> suffixes;
  for (const SwitchRule& rule : kSwitches) {
    Settings alone;
    rule.apply(alone);
    if (!alone.editionSuffix.empty() &&
        std::find(suffixes.begin(), suffixes.end(), alone.editionSuffix) == suffixes.end())
      suffixes.push_back(alone.editionSuffix);
  }
  return suffixes;
}

const char* strippableLineEnd() { return settings.stripLineFeeds ? "\r" : "\r\n"; }

void setConfigFile(std::string path) { runState.configPath = std::move(path); }

void setDoorMode(bool door) { runState.doorMode = door; }

bool doorMode() { return runState.doorMode; }

std::string configFileName() {
  return runState.configPath.empty() ? "QCAR.CFG" : runState.configPath;
}

void loadSettings() {
  int n = freeFileNumber();
  // A run with a configuration elsewhere sweeps its folder too: the runs that write defaults
  // there may be few and far between.
  if (!runState.configPath.empty()) sweepFolder(folderPart(runState.configPath));
  bool opened = openConfigWithData(n);
  if (!opened) {
    // The defaults, as Settings holds them, go where no file is or the file is empty; the run
    // takes them for itself in any case, unless a file of the sysop's came there meanwhile.
    std::string defaults;
    for (const std::string* line : {&settings.title1, &settings.title2, &settings.title3,
                                    &settings.tagPrefix, &settings.tagFile})
      defaults += *line + "\r\n";
    std::string path = runState.configPath.empty() ? nativePath("qcar.cfg") : runState.configPath;
    if (fillIn(path, defaults) == FillIn::Found) opened = openConfigWithData(n);
  }
  if (opened) {
    settings.title1 = readLine(n);
    settings.title2 = readLine(n);
    settings.title3 = readLine(n);
    settings.tagPrefix = readLine(n);
    settings.tagFile = readLine(n);
    closeFile(n);
  }

  setColor(kStatus);
  printStatus("[Centering Titles.............]");
  centreHeader(settings.title1);
  centreHeader(settings.title2);
  centreHeader(settings.title3);
  if (!settings.tagPrefix.empty() && settings.tagPrefix[0] == kGraveAccent)
    settings.centerTag = true;

  std::string tail = commandTail();
  for (const SwitchRule& rule : kSwitches)
    if (tail.find(rule.text) != std::string::npos) rule.apply(settings);
}

}  // namespace qcar
