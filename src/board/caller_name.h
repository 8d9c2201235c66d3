// The caller's name that --caller or the BBS's info file gives, for the taglines that greet the
// caller.
#pragma once

#include <string>
#include <string_view>

#include "text/cp437.h"

namespace qcar {

/// Longest name kept, in bytes.
constexpr std::size_t kMaxCallerName = 40;

/// The name as the program keeps it: in this character set (UTF-8 letters become their CP437
/// bytes, as typed keys do), terminal sequences and strings dropped whole and other control
/// bytes too, no blanks at either end, at most kMaxCallerName bytes. Empty when nothing
/// printable is left.
std::string cleanCallerName(std::string_view given, Charset charset);
/// Sets the name of the caller this run writes for (--caller); empty means none was given.
void setCallerName(std::string name);
/// Sets the name the BBS's info file gives for this run's caller, taken when no name was given
/// with setCallerName; empty for none.
void setInfoFileCallerName(std::string name);
/// The caller's name: the one given, else the info file's; empty when none is known.
const std::string& callerName();

}  // namespace qcar
