// One run of the program, from the banner to the tag, on whatever console is installed.
#pragma once

#include <string>

namespace qcar {

/// How a run ended: its exit status, and a line for standard error when it failed before the
/// error report could show it.
struct RunOutcome {
  int status = 0;
  std::string message;
};

/// Runs the program once with the command tail already set; closes every file on the way out.
RunOutcome runQcar();

/// Gives the settings the start values of every run and empties the tag.
void giveDefaults();

/// Draws the banner on rows 1-4.
void showBanner();

}  // namespace qcar
