// The renderer: compares two screens and sends what changed, in the sequences the terminal's
// profile allows.
#include "console/renderer.h"

#include "console/cp437.h"

namespace qcar {
namespace {

// ANSI numbers its colours red-green-blue, DOS blue-green-red.
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a BBS terminal is sent in place of a byte it would take as a control code: the nearest
// printable look-alike, else a middle dot.
constexpr unsigned char kStandIns[32] = {
    ' ', 250, 250, 250, 250, 250, 250, 249,  // blank, ☺ ☻ ♥ ♦ ♣ ♠, •
    254, 'o', 254, 250, 250, 250, 250, '*',  // ◘ ○ ◙, ♂ ♀ ♪ ♫, ☼
    '>', '<', '|', '!', 250, 250, 220, '|',  // ► ◄ ↕ ‼, ¶ §, ▬ ↨
    '^', 'v', '>', '<', 192, '-', '^', 'v',  // ↑ ↓ → ← ∟ ↔ ▲ ▼
};
constexpr unsigned char kDeleteStandIn = 250;  // ⌂

std::string cursorTo(int row, int column) {
  // CUP: the cursor to row and column.
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The SGR that sets both colours of a DOS attribute from nothing.
std::string colours(int foreground, int background, const TerminalProfile& profile) {
  int base = foreground & 15;
  bool bright = base >= 8;
  std::string params = "0";
  if (profile.brightByBold) {
    // BBS terminals take bold as the bright colours and know no 90-97.
    if (bright) params += ";1";
    params += ";3" + std::to_string(kDosToAnsi[base & 7]);
  } else {
    // Modern terminals draw 1 as bold: the bright colours have numbers of their own.
    if (bright)
      params += ";22;9" + std::to_string(kDosToAnsi[base & 7]);
    else
      params += ";3" + std::to_string(kDosToAnsi[base & 7]);
  }
  if (foreground & 16) params += ";5";
  params += ";4" + std::to_string(kDosToAnsi[background & 7]);
  // SGR: the colours.
  return "\x1b[" + params + "m";
}

void appendGlyph(std::string& out, unsigned char ch, Charset charset) {
  if (charset == Charset::Utf8)
    out += cp437ToUtf8(ch);
  else if (ch < 32)
    out += static_cast<char>(kStandIns[ch]);
  else if (ch == 127)
    out += static_cast<char>(kDeleteStandIn);
  else
    out += static_cast<char>(ch);
}

}  // namespace

std::string renderFrame(const ScreenModel* last, const ScreenModel& next,
                        const TerminalProfile& profile) {
  return renderFrame(last, next, profile,
                     last ? next.bellCount() - last->bellCount() : next.bellCount());
}

std::string renderFrame(const ScreenModel* last, const ScreenModel& next,
                        const TerminalProfile& profile, unsigned bells) {
  constexpr int kUnknown = -1;
  // What the terminal is known to show: after a frame, the model's cursor and colours.
  int penForeground = last ? last->foreground() : kUnknown;
  int penBackground = last ? last->background() : kUnknown;
  int row = last ? last->cursorRow() : kUnknown;
  int column = last ? last->cursorColumn() : kUnknown;

  std::string cells;
  if (!last) {
    penForeground = 7;
    penBackground = 0;
    cells += colours(penForeground, penBackground, profile);
    // ED: the screen erased, in those colours where the terminal erases with the background.
    cells += "\x1b[2J";
  }
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int c = 1; c <= ScreenModel::kColumns; ++c) {
      const Cell& cell = next.cell(r, c);
      if (last && last->cell(r, c) == cell) continue;
      // The erase left blanks on black: drawing them again would only cost bytes, and on a
      // terminal of 24 rows the 25th would land on the 24th.
      if (!last && cell.ch == ' ' && cell.background == 0) continue;
      bool lastCell = r == ScreenModel::kRows && c == ScreenModel::kColumns;
      // A terminal that wraps at once scrolls the whole screen when the last cell is written:
      // a blank is erased there instead, and a glyph cannot be shown.
      if (lastCell && profile.wrapsAtOnce && cell.ch != ' ') continue;
      if (row != r || column != c) cells += cursorTo(r, c);
      if (cell.foreground != penForeground || cell.background != penBackground) {
        penForeground = cell.foreground;
        penBackground = cell.background;
        cells += colours(penForeground, penBackground, profile);
      }
      if (lastCell && profile.wrapsAtOnce) {
        // EL: the rest of the row, that one cell, erased in the background.
        cells += "\x1b[K";
        row = r;
        column = c;
        continue;
      }
      appendGlyph(cells, cell.ch, profile.charset);
      row = r;
      // Where a terminal leaves the cursor after the last column varies: position afresh.
      column = c < ScreenModel::kColumns ? c + 1 : kUnknown;
    }
  }

  std::string out;
  bool moved = !last || next.cursorRow() != last->cursorRow() ||
               next.cursorColumn() != last->cursorColumn();
  bool recoloured = !last || next.foreground() != last->foreground() ||
                    next.background() != last->background();
  if (!cells.empty() || moved || recoloured) {
    if (profile.privateModes) {
      // DECTCEM off: no cursor flickers over the cells while they are drawn.
      out += "\x1b[?25l";
      // DECAWM off: the last column never wraps or scrolls, whatever the terminal's habit.
      out += "\x1b[?7l";
    }
    out += cells;
    if (row != next.cursorRow() || column != next.cursorColumn())
      out += cursorTo(next.cursorRow(), next.cursorColumn());
    if (penForeground != next.foreground() || penBackground != next.background())
      out += colours(next.foreground(), next.background(), profile);
    // DECTCEM on: the cursor shows where the model has it.
    if (profile.privateModes) out += "\x1b[?25h";
  }
  out.append(bells, '\a');
  return out;
}

std::size_t restoreBytes(char* buf, const TerminalProfile& profile, int row, int column) {
  std::size_t n = 0;
  auto add = [&](const char* s) {
    while (*s) buf[n++] = *s++;
  };
  auto addNumber = [&](int v) {
    char digits[8];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (k > 0) buf[n++] = digits[--k];
  };
  // The BBS profile changed no mode: a BBS that drops these last bytes leaves nothing amiss.
  if (profile.privateModes) {
    if (row > 0) {
      // DECSTBM: the whole screen is the scrolling region again; this homes the cursor, so...
      add("\x1b[r");
      // CUP: ...it goes back to where the last frame left it.
      add("\x1b[");
      addNumber(row);
      add(";");
      addNumber(column);
      add("H");
    }
    // DECAWM on: the shell's lines wrap again.
    add("\x1b[?7h");
    // DECTCEM on: the cursor shows.
    add("\x1b[?25h");
  }
  // SGR 0: the terminal's own colours.
  add("\x1b[0m");
  return n;
}

}  // namespace qcar
