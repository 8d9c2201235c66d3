// Raising a run-time error.
#include "console/run_error.h"

namespace qcar {

void raiseRunError(int code) { throw RunError{code}; }

}  // namespace qcar
