// The character set that --charset=auto means: the terminal's, as the locale and TERM tell it,
// or as the terminal itself answers where they cannot.
#pragma once

#include <optional>

#include "text/cp437.h"

namespace qcar {

/// CP437 when TERM names a PC or BBS ANSI terminal (ansi*, pc*, scoansi*, syncterm*); else
/// UTF-8 when the locale's character set is UTF-8, CP437 when it names another; nothing where
/// the locale names none (C or POSIX, as with no LANG at all, or one the system does not have):
/// then only the terminal can tell (Terminal::askCharset).
std::optional<Charset> charsetFromLocale();

/// What the terminal's answer to the question of Terminal::askCharset says, as the column the
/// cursor reports after a two-byte UTF-8 character written in column 1: one column on, UTF-8;
/// two, a terminal of one byte a character; anything else, nothing.
std::optional<Charset> charsetByColumn(int column);

}  // namespace qcar
