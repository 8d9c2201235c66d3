// The command tail, kept as the arguments joined and upper-cased.
#include "system/command_tail.h"

#include "system/run_state.h"
#include "text/letter_case.h"

namespace qcar {

void setCommandArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) joined += ' ';
    joined += arguments[i];
  }
  std::size_t start = joined.find_first_not_of(' ');
  joined.erase(0, start == std::string::npos ? joined.size() : start);
  runState.commandTail = upperCased(joined);
}

std::string commandTail() { return runState.commandTail; }

}  // namespace qcar
