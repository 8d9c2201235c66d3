// The two ways a run leaves its current work: a run-time error and the program's end.
#pragma once

namespace qcar {

/// A run-time error number from 1 to 255, carried to the one error report.
struct RunError {
  int code;
};

/// The program's own end: unwinds to main, which closes files, restores the terminal and exits.
struct ProgramEnd {
  int status;
};

/// Raises the run-time error with this number.
[[noreturn]] void raiseRunError(int code);
/// Ends the program: unwinds to main, which closes every file and exits with status 0.
[[noreturn]] void endProgram();

}  // namespace qcar
