// What an action ended with: the run-time error it raised, or the program's end.
#pragma once

#include <functional>

#include "system/run_error.h"

namespace qcar::testing {

/// The number of the run-time error the action raised; 0 when it raised none.
inline int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

/// The exit status of the program's end that the action reached; -1 when it returned.
inline int endStatusOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& e) {
    return e.status;
  }
  return -1;
}

}  // namespace qcar::testing
