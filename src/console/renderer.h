// The renderer: the bytes that turn what the terminal shows into the next screen, and the bytes
// that hand the terminal back on the way out. Pure functions; no I/O.
#pragma once

#include <cstddef>
#include <string>

#include "console/screen_model.h"
#include "console/terminal_profile.h"

namespace qcar {

/// The bytes that turn the terminal from showing last (nullptr: unknown, so all is drawn)
/// into showing next, bells included, with the cursor left where next has it.
std::string renderFrame(const ScreenModel* last, const ScreenModel& next,
                        const TerminalProfile& profile);
/// As above, ringing this many bells instead of those next rang since last.
std::string renderFrame(const ScreenModel* last, const ScreenModel& next,
                        const TerminalProfile& profile, unsigned bells);

/// The byte the BBS profile sends for a cell's byte: itself, or for a control byte (0-31, 127)
/// a printable look-alike, which a BBS terminal cannot take as a command.
unsigned char bbsGlyph(unsigned char ch);

/// The room restoreBytes needs.
inline constexpr std::size_t kRestoreRoom = 64;
/// Writes into buf the bytes that hand the terminal back after frames of this profile, the
/// cursor kept at row, column (0, 0 before the first frame); returns how many. Allocates
/// nothing, so that a signal handler may call it.
std::size_t restoreBytes(char* buf, const TerminalProfile& profile, int row, int column);

}  // namespace qcar
