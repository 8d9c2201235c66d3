// The bytes a plain writer sends for a screen: the measure the renderer's frames are held to.
#pragma once

#include <string>

#include "console/screen_model.h"
#include "terminal/ansi_colours.h"
#include "terminal/terminal_profile.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace qcar::testing {

/// A screen as the simplest writer would draw it: clear; each row's text up to its last
/// visible cell (a glyph, or a blank on a background other than black); an SGR setting both
/// colours wherever a cell needs other colours than the last (a blank only another
/// background); CR LF between rows. It starts in grey on black, the colours of the clear.
inline std::string plainWriter(const ScreenModel& screen, const TerminalProfile& profile) {
  auto blank = [](const Cell& cell) { return cell.ch == ' '; };
  // ED and CUP: the screen erased and the cursor home.
  std::string out = "\x1b[2J\x1b[H";
  int foreground = 7;
  int background = 0;
  int lastRow = 0;
  for (int r = 1; r <= ScreenModel::kRows; ++r)
    for (int c = 1; c <= ScreenModel::kColumns; ++c)
      if (!blank(screen.cell(r, c)) || screen.cell(r, c).background != 0) lastRow = r;
  for (int r = 1; r <= lastRow; ++r) {
    if (r > 1) out += "\r\n";
    int end = 0;
    for (int c = 1; c <= ScreenModel::kColumns; ++c)
      if (!blank(screen.cell(r, c)) || screen.cell(r, c).background != 0) end = c;
    for (int c = 1; c <= end; ++c) {
      const Cell& cell = screen.cell(r, c);
      bool right = cell.background == background && (blank(cell) || cell.foreground == foreground);
      if (!right) {
        foreground = cell.foreground;
        background = cell.background;
        int base = foreground & 15;
        std::string params = "0";
        if (profile.brightByBold)
          params += std::string(base >= 8 ? ";1" : "") + ";3" + std::to_string(ansiColour(base));
        else if (base >= 8)
          params += ";22;9" + std::to_string(ansiColour(base));
        else
          params += ";3" + std::to_string(ansiColour(base));
        if (foreground & 16) params += ";5";
        params += ";4" + std::to_string(ansiColour(background));
        out += "\x1b[" + params + "m";
      }
      if (profile.charset == Charset::Utf8) {
        if (cell.ch != kWideRightHalf) out += utf8Of(cell.ch);
      } else {
        out += static_cast<char>(cell.ch == kWideRightHalf ? ' ' : cp437CellByte(cell.ch));
      }
    }
  }
  return out;
}

}  // namespace qcar::testing
