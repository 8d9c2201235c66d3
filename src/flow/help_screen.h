// The list of command-line switches that "/?" shows instead of a run.
#pragma once

namespace qcar {

/// Prints the switches below the banner and ends the program.
[[noreturn]] void showHelp();

}  // namespace qcar
