// Raising a run-time error, and ending the program.
#include "system/run_error.h"

namespace qcar {

void raiseRunError(int code) { throw RunError{code}; }

void endProgram() { throw ProgramEnd{0}; }

}  // namespace qcar
