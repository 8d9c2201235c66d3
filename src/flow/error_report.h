// The one report for run-time errors: the number, then the likely causes.
#pragma once

namespace qcar {

/// Prints the error line and its causes under whatever the failure left on the screen, then
/// ends the program with status 0.
[[noreturn]] void reportError(int code);

}  // namespace qcar
