// The run's settings and the chosen tagline: the values every part of a run shares.
#pragma once

#include <string>
#include <vector>

namespace qcar {

/// What the configuration file and the switches decide for the run.
struct Settings {
  std::string tagFile;
  std::string title1;
  std::string title2;
  std::string title3;
  std::string tagPrefix;
  std::string editionSuffix;
  std::string originLine;
  bool stripLineFeeds = false;
  bool centerTag = false;
};

/// The run's settings.
extern Settings settings;
/// The tagline chosen for this message, and later the text of the tag line written.
extern std::string currentTag;

/// How the lines of the block that /NOLF changes end (the header lines, the tag line and the
/// line break of "@R@" in it): CR alone under stripLineFeeds, for editors that refuse line
/// feeds, else CR LF. The lead line, the tearline and the origin line end as they always do.
const char* strippableLineEnd();

/// The origin line that "/ORIGIN" puts under the tearline.
extern const char* const kBuiltInOrigin;

/// Every edition suffix that a switch can set ("/PCB", "-OS/2", ...), each once.
std::vector<std::string> editionSuffixes();

/// Makes loadSettings read this native path (given with --config) in place of qcar.cfg in the
/// current folder; an empty path goes back to qcar.cfg.
void setConfigFile(std::string path);
/// What the screens call the configuration file: "QCAR.CFG", or the path --config gave.
std::string configFileName();

/// Makes the run serve a caller of a BBS (--door), a stranger who must not reach any file the
/// sysop did not offer; false is a user at their own machine.
void setDoorMode(bool door);
/// Whether the run serves a caller of a BBS.
bool doorMode();

/// Reads qcar.cfg or the --config file (creating it with the defaults when missing or empty),
/// centres the header lines that ask for it and applies the command-line switches.
void loadSettings();

}  // namespace qcar
