// The character set that --charset=auto means: the terminal's, as the locale and TERM tell it.
#pragma once

#include "text/cp437.h"

namespace qcar {

/// UTF-8 when the locale's character set is UTF-8 and TERM names no PC or BBS ANSI terminal
/// (ansi*, pc*, scoansi*, syncterm*); CP437 otherwise.
Charset detectCharset();

}  // namespace qcar
