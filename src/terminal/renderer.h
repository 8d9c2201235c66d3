// The renderer: the bytes that turn what the terminal shows into the next screen, and the bytes
// that hand the terminal back on the way out. Pure functions; no I/O.
#pragma once

#include <cstddef>
#include <string>

#include "console/screen_model.h"
#include "terminal/terminal_profile.h"

namespace qcar {

/// One frame: its bytes, and what the terminal shows once it has them.
struct Frame {
  std::string bytes;
  /// The next screen's cells and cursor, with the colours the terminal draws in now: a frame
  /// sets colours only for what it draws, so these are the last drawn, not always the
  /// screen's. The next frame starts from this.
  ScreenModel shown;
};

/// The frame that turns the terminal from showing `shown` (its colours being those the
/// terminal draws in; nullptr: unknown, so all is drawn) into showing next, bells included,
/// with the cursor left where next has it.
Frame renderFrame(const ScreenModel* shown, const ScreenModel& next,
                  const TerminalProfile& profile);
/// As above, ringing this many bells instead of those next rang since shown.
Frame renderFrame(const ScreenModel* shown, const ScreenModel& next,
                  const TerminalProfile& profile, unsigned bells);

/// The lowest row that shows anything (a glyph, or a blank on a background other than
/// black); 0 when none does.
int lowestRowShown(const ScreenModel& screen);

/// How the terminal stands when it is handed back.
struct HandBack {
  /// A frame has gone out: the colours were set (and in the modern profile autowrap turned off).
  bool drawn = false;
  /// The last frame may not have gone out whole: it may have left the cursor hidden, a scroll
  /// region set and the cursor anywhere.
  bool frameCut = false;
  /// Where the last frame left the cursor.
  int row = 0;
  int column = 0;
  /// The lowest row that shows anything, lowestRowShown of what the terminal shows.
  int lowestRow = 0;
};

/// The room restoreBytes needs.
inline constexpr std::size_t kRestoreRoom = 64;
/// Writes into buf the bytes that hand the terminal back after frames of this profile, and
/// returns how many: the modes the frames changed undone, the cursor in column 1 of the row
/// below the screen's lowest row that shows anything (scrolling the screen up a row with a
/// line feed where that row is the terminal's last), and SGR 0. Allocates nothing, so that a
/// signal handler may call it.
std::size_t restoreBytes(char* buf, const TerminalProfile& profile, const HandBack& at);
/// How the terminal stands once restoreBytes' bytes have gone out: the cursor under the
/// screen, and the screen's lowest row where it went (a row up if it scrolled), with nothing
/// more to undo. Allocates nothing.
HandBack handedBack(const TerminalProfile& profile, const HandBack& at);

}  // namespace qcar
