// The two kinds of terminal qcar draws for, and what the renderer must know of each.
#pragma once

#include "text/cp437.h"

namespace qcar {

/// What the terminal at the other end understands, as the renderer needs to know it.
struct TerminalProfile {
  /// How characters travel: CP437 bytes or UTF-8.
  Charset charset;
  /// Bright foregrounds are SGR 1 with 30-37 (BBS terminals), else 90-97 with 22.
  bool brightByBold;
  /// The terminal may wrap as soon as column 80 is written, as ANSI.SYS does: row 25, column
  /// 80 is never written, and no move after column 80 relies on where the cursor went.
  bool wrapsAtOnce;
  /// Private modes (autowrap, the cursor's visibility) and a scroll region may be used; what
  /// they change is restored on the way out.
  bool privateModes;
  /// The terminal's height, from its window size: 25 where it is not known. The screen is 25
  /// rows; a shorter terminal shows its first rows, and the way out scrolls where the screen
  /// reaches the terminal's last row.
  int rows = 25;

  bool operator==(const TerminalProfile&) const = default;
};

/// BBS terminals and ANSI.SYS: CP437, cursor moves, erase and SGR, nothing else.
inline constexpr TerminalProfile kBbsProfile{Charset::Cp437, true, true, false};
/// Today's terminals (xterm and its kin): UTF-8, autowrap off while drawing.
inline constexpr TerminalProfile kModernProfile{Charset::Utf8, false, false, true};

/// The profile a character set stands for on the command line: cp437 the BBS one, utf8 the
/// modern one.
constexpr TerminalProfile profileFor(Charset charset) {
  return charset == Charset::Cp437 ? kBbsProfile : kModernProfile;
}

}  // namespace qcar
