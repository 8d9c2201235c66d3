// How many columns a character takes on a terminal, as terminals draw it.
#pragma once

#include <string>
#include <string_view>

namespace qcar {

/// The columns a character takes: 0 for a combining mark or a format character (zero-width
/// space, joiners, variation selectors, direction marks), 2 for an East Asian wide or
/// fullwidth character and most emoji, 1 for the rest; -1 for a C1 control, a surrogate and a
/// code point this Unicode version does not know, which never go to a terminal as themselves.
int columnWidth(char32_t c);

/// The columns these characters take together: a character of -1 counts one (it is shown as
/// U+FFFD).
std::size_t columnsOf(std::u32string_view characters);

}  // namespace qcar
