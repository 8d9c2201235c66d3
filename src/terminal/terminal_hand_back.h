// Handing the terminal back as it was found with the last screen kept on it: what the restore
// must know of the screen shown, and the restore, for the way out and for the signal handlers.
#pragma once

#include <string>

#include "terminal/terminal_profile.h"

namespace qcar {

/// Starts afresh for a terminal of this profile, with nothing drawn on it yet.
void resetHandBack(const TerminalProfile& profile);
/// The terminal has this many rows now.
void handBackRows(int rows);
/// A frame is on its way, whose screen's lowest row that shows anything is this one: until it
/// is whole the terminal may show part of it.
void frameOnItsWay(int lowestRow);
/// The frame is whole on the terminal: where it left the cursor, and its lowest row that shows
/// anything.
void frameArrived(int cursorRow, int cursorColumn, int lowestRow);
/// The bytes that hand the terminal back once the last frame is whole, which leaves the cursor
/// at cursorRow, cursorColumn and the screen's lowest row that shows anything at lowestRow (and
/// draws something, or follows frames that did): for the way out, sent with that frame.
std::string restoreAfterFrame(bool drawsAnything, int cursorRow, int cursorColumn, int lowestRow);
/// The last frame and restoreAfterFrame's bytes are whole on the terminal: nothing is left to
/// undo but its modes, which this puts back.
void handedBackWithFrame(int cursorRow, int cursorColumn, int lowestRow);
/// Writes what undoes the frames since the last hand-back and puts the cursor under the screen
/// (see restoreBytes), giving up on a terminal that takes none of it for 2 seconds, then puts
/// the terminal's modes back. Async-signal-safe.
void handBackTerminal();

}  // namespace qcar
