// The program's own options: the leading arguments that begin with "--".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qcar {

/// The usage line, which names every option.
extern const char* const kUsageLine;

/// What the options ask for; the rest of the arguments is the command tail.
struct Options {
  std::string charset = "auto";  ///< auto, utf8 or cp437
  std::string tagCharset;        ///< cp437 or utf8; empty: chosen by the run
  int idleSeconds = 0;           ///< 0: no limit
  std::string configFile;        ///< empty: qcar.cfg in the current folder
  std::optional<std::string> caller;
  bool door = false;
  std::string messageFile;  ///< empty: no message to tag
  bool help = false;
  bool version = false;  ///< print the version and nothing else
  std::vector<std::string> tail;
};

/// The options of these arguments (the program's name not among them), up to the first that
/// does not begin with "--", or past "--". "-h" as the first argument is "--help". An option
/// given twice counts the last time; "--version" ends the reading at once. An option that is
/// unknown, or a value an option does not take, gives the one line that names it, for
/// standard error before the usage line.
struct ParsedOptions {
  Options options;
  std::string complaint;  ///< empty when the options are good
};
ParsedOptions parseOptions(const std::vector<std::string>& arguments);

}  // namespace qcar
