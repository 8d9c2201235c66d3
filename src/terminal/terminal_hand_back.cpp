// The hand-back of the terminal: the state it needs in sig_atomic_t, since a signal handler may
// hand the terminal back wherever the program is.
#include "terminal/terminal_hand_back.h"

#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "system/write_all.h"
#include "terminal/renderer.h"
#include "terminal/terminal_modes.h"

namespace qcar {
namespace {

// Where the last frame left the cursor, row * 256 + column; 0 before the first frame.
volatile sig_atomic_t gCursorPlace = 0;
// The lowest row that shows anything, of the screen shown or, while a frame is on its way, of
// that and the next.
volatile sig_atomic_t gLowestRow = 0;
// A frame is being written: the terminal may have only part of it.
volatile sig_atomic_t gFrameOnItsWay = 0;
// A frame has gone out since the terminal was last handed back: there is something to undo.
volatile sig_atomic_t gDrawn = 0;
// The profile of the terminal in use: what its restore must undo. Its rows are in gRows, which
// a resize changes.
TerminalProfile gProfile = kModernProfile;
volatile sig_atomic_t gRows = 0;

}  // namespace

void resetHandBack(const TerminalProfile& profile) {
  gCursorPlace = 0;
  gLowestRow = 0;
  gFrameOnItsWay = 0;
  gDrawn = 0;
  gProfile = profile;
  gRows = profile.rows;
}

void handBackRows(int rows) { gRows = rows; }

void frameOnItsWay(int lowestRow) {
  if (lowestRow > gLowestRow) gLowestRow = lowestRow;
  gFrameOnItsWay = 1;
  gDrawn = 1;
}

void frameArrived(int cursorRow, int cursorColumn, int lowestRow) {
  gCursorPlace = cursorRow * 256 + cursorColumn;
  gLowestRow = lowestRow;
  gFrameOnItsWay = 0;
}

namespace {

TerminalProfile profileNow() {
  TerminalProfile profile = gProfile;
  profile.rows = gRows;
  return profile;
}

HandBack afterFrame(bool drawn, int cursorRow, int cursorColumn, int lowestRow) {
  HandBack at;
  at.drawn = drawn;
  at.row = cursorRow;
  at.column = cursorColumn;
  at.lowestRow = lowestRow;
  return at;
}

// The terminal once the restore's bytes are out: the cursor under the screen, which may have
// gone up a row, nothing drawn to undo, and its modes put back.
void handedBackFrom(const TerminalProfile& profile, const HandBack& at) {
  HandBack after = handedBack(profile, at);
  gCursorPlace = after.row * 256 + after.column;
  gLowestRow = after.lowestRow;
  gDrawn = 0;
  leaveRawMode();
}

}  // namespace

std::string restoreAfterFrame(bool drawsAnything, int cursorRow, int cursorColumn, int lowestRow) {
  char buf[kRestoreRoom];
  HandBack at = afterFrame(gDrawn || drawsAnything, cursorRow, cursorColumn, lowestRow);
  return std::string(buf, restoreBytes(buf, profileNow(), at));
}

void handedBackWithFrame(int cursorRow, int cursorColumn, int lowestRow) {
  frameArrived(cursorRow, cursorColumn, lowestRow);
  handedBackFrom(profileNow(), afterFrame(true, cursorRow, cursorColumn, lowestRow));
}

void handBackTerminal() {
  char buf[kRestoreRoom];
  TerminalProfile profile = profileNow();
  HandBack at;
  at.drawn = gDrawn;
  at.frameCut = gFrameOnItsWay;
  at.row = gCursorPlace / 256;
  at.column = gCursorPlace % 256;
  at.lowestRow = gLowestRow;
  // A signal must end the program even while a frame is stuck on its way.
  writeAll(STDOUT_FILENO, std::string_view(buf, restoreBytes(buf, profile, at)),
           WhenFull::Persevere);
  handedBackFrom(profile, at);
}

}  // namespace qcar
