// The command tail: the switches as DOS would have passed them to the program.
#pragma once

#include <string>
#include <vector>

namespace qcar {

/// Sets the tail from the arguments after the program's own options, joined with blanks.
void setCommandArguments(const std::vector<std::string>& arguments);
/// The command tail: leading blanks skipped, a-z upper-cased, trailing blanks kept.
std::string commandTail();

}  // namespace qcar
