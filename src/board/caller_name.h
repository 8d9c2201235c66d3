// The caller's name that --caller or the BBS's info file gives, for the taglines that greet the
// caller.
#pragma once

#include <string>
#include <string_view>

#include "text/charset.h"

namespace qcar {

/// Longest name kept, in characters.
constexpr std::size_t kMaxCallerName = 40;

/// The name markers of a tagline, matched in any letter case: the caller's first word, last
/// word and whole name. The chooser passes over a line holding one while no name is known, and
/// the transforms put the name in for it.
inline constexpr std::string_view kFirstNameMarker = "@FN@";
inline constexpr std::string_view kLastNameMarker = "@LN@";
inline constexpr std::string_view kWholeNameMarker = "@N@";
inline constexpr std::string_view kNameMarkers[] = {kFirstNameMarker, kLastNameMarker,
                                                    kWholeNameMarker};
/// Whether the text holds a name marker, in any letter case.
bool holdsNameMarker(std::string_view text);

/// The name as the program keeps it, in its own charset by the line rule (lineCharset: a name
/// in UTF-8 stays UTF-8, any other is CP437 bytes): escape sequences and control characters
/// dropped whole, printable characters only, no blanks at either end, at most kMaxCallerName
/// characters. Empty when nothing printable is left.
std::string cleanCallerName(std::string_view given);
/// Sets the name of the caller this run writes for (--caller); empty means none was given.
void setCallerName(std::string name);
/// Sets the name the BBS's info file gives for this run's caller, taken when no name was given
/// with setCallerName; empty for none.
void setInfoFileCallerName(std::string name);
/// The caller's name: the one given, else the info file's; empty when none is known.
const std::string& callerName();

}  // namespace qcar
