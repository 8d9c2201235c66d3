// The one record of the run-wide values, and its reset.
#include "system/run_state.h"

namespace qcar {

RunState runState;

void resetRunState() { runState = RunState{}; }

}  // namespace qcar
