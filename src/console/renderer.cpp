// The renderer: compares what the terminal shows with the next screen and sends what changed,
// the cheapest way the terminal's profile allows.
#include "console/renderer.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/numbers.h"

namespace qcar {
namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kColumns = ScreenModel::kColumns;
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kHideCursorAbove = 240;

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

// Byte 0 shows as a blank in both character sets.
bool isBlank(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0; }

// A blank looks the same whatever its foreground: only its background shows.
bool looksSame(const Cell& a, const Cell& b) {
  if (isBlank(a) || isBlank(b)) return isBlank(a) && isBlank(b) && a.background == b.background;
  return a == b;
}

void appendGlyph(std::string& out, unsigned char ch, Charset charset) {
  if (charset == Charset::Utf8)
    out += cp437ToUtf8(ch);
  else
    out += static_cast<char>(bbsGlyph(ch));
}

std::size_t glyphSize(unsigned char ch, Charset charset) {
  static const std::array<std::uint8_t, 256> kUtf8Sizes = [] {
    std::array<std::uint8_t, 256> sizes{};
    for (int b = 0; b < 256; ++b)
      sizes[b] = static_cast<std::uint8_t>(cp437ToUtf8(static_cast<unsigned char>(b)).size());
    return sizes;
  }();
  return charset == Charset::Utf8 ? kUtf8Sizes[ch] : 1;
}

// A cursor move of n places: CUU, CUD, CUF or CUB by the final byte; one place needs no number.
std::string move(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

std::string cursorTo(int row, int column) {
  // CUP: the cursor to row and column; a column of 1 and a row of 1 need no number.
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The colours the terminal draws in; -1 while they are not known.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool known() const { return background >= 0; }
};

// The SGR that takes the pen to these colours: both are always set, and attributes are reset
// only when one must go off.
std::string colours(const Pen& pen, int foreground, int background,
                    const TerminalProfile& profile) {
  if (pen.foreground == foreground && pen.background == background) return "";
  bool bright = (foreground & 8) != 0;
  bool blink = (foreground & 16) != 0;
  bool wasBright = pen.known() && (pen.foreground & 8) != 0;
  bool wasBlink = pen.known() && (pen.foreground & 16) != 0;
  bool reset = !pen.known() || (wasBlink && !blink) || (profile.brightByBold && wasBright && !bright);
  std::string params;
  auto add = [&params](const std::string& p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  if (reset) add("0");
  std::string base = std::to_string(kDosToAnsi[foreground & 7]);
  if (profile.brightByBold) {
    // BBS terminals take bold as the bright colours and know no 90-97.
    if (bright && (reset || !wasBright)) add("1");
    add("3" + base);
  } else {
    // Modern terminals draw 1 as bold: the bright colours have numbers of their own.
    add(bright ? "22;9" + base : "3" + base);
  }
  if (blink && (reset || !wasBlink)) add("5");
  add("4" + std::to_string(kDosToAnsi[background & 7]));
  // SGR: the colours.
  return "\x1b[" + params + "m";
}

// Where the cursor is known to be while a frame is drawn. After a glyph in column 80 nothing
// relies on where the terminal put the cursor, which differs: ANSI.SYS wraps to the next row at
// once, xterm waits in column 80, a terminal wider than 80 columns goes on to column 81.
struct Cursor {
  int row = 0;     // 0: not known
  int column = 0;  // 0: not known, on a known row (autowrap off, after column 80)
};

// Draws one frame: what the terminal shows, cell by cell, brought to the next screen.
class FrameDrawer {
 public:
  FrameDrawer(const ScreenModel& next, const TerminalProfile& profile)
      : next_(next), profile_(profile) {}

  /// The terminal shows last, with the cursor and colours it left.
  void startFrom(const ScreenModel& last) {
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kColumns; ++c) shown(r, c) = last.cell(r, c);
    state_.cursor = {last.cursorRow(), last.cursorColumn()};
    state_.pen = {last.foreground(), last.background()};
  }

  /// The terminal's screen is unknown or not worth keeping: it is erased first, in the
  /// background most of the next screen's blanks have.
  void startErased() {
    int counts[8] = {};
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kColumns; ++c)
        if (isBlank(next_.cell(r, c))) ++counts[next_.cell(r, c).background & 7];
    int background = 0;
    for (int b = 1; b < 8; ++b)
      if (counts[b] > counts[background]) background = b;
    // In the colours of the first glyph that will stand on it, so that it needs no SGR.
    int foreground = 7;
    for (int i = 0; i < kRows * kColumns && foreground == 7; ++i) {
      const Cell& cell = next_.cell(i / kColumns + 1, i % kColumns + 1);
      if (!isBlank(cell) && cell.background == background) foreground = cell.foreground;
    }
    out_ += colours(Pen{}, foreground, background, profile_);
    // ED: the screen erased in the pen's background. ANSI.SYS homes the cursor, xterm does not.
    out_ += "\x1b[2J";
    state_.pen = {foreground, background};
    state_.cursor = {};
    Cell erased;
    erased.background = static_cast<unsigned char>(background);
    shown_.fill(erased);
  }

  /// Draws every cell that does not yet look as the next screen has it, then leaves the cursor
  /// and the colours as the next screen has them.
  void draw() {
    for (int r = 1; r <= kRows; ++r) drawRow(r);
    moveTo(state_, next_.cursorRow(), next_.cursorColumn());
    out_ += colours(state_.pen, next_.foreground(), next_.background(), profile_);
  }

  const std::string& bytes() const { return out_; }

 private:
  struct State {
    Cursor cursor;
    Pen pen;
    std::string out;
  };
  // A way to a cell: moves, then the glyphs of the cells from throughFrom on, which already
  // look as they should, written again in the pen.
  struct Way {
    std::string moves;
    int throughFrom = 0;  // 0: no glyphs
    std::size_t cost = kNever;
  };

  Cell& shown(int r, int c) { return shown_[(r - 1) * kColumns + (c - 1)]; }

  // A terminal that wraps at once scrolls the whole screen when the last cell is written.
  bool writable(int r, int c) const {
    return !(profile_.wrapsAtOnce && r == kRows && c == kColumns);
  }

  // The bytes of writing row r's glyphs from column `from` up to `to` in the pen, when each
  // of them then looks as the next screen has it; kNever when one would not.
  std::size_t throughCost(const State& s, int r, int from, int to) const {
    if (!s.pen.known()) return kNever;
    std::size_t cost = 0;
    for (int c = from; c < to; ++c) {
      const Cell& cell = next_.cell(r, c);
      bool right = cell.background == s.pen.background &&
                   (isBlank(cell) || cell.foreground == s.pen.foreground);
      if (!right) return kNever;
      cost += glyphSize(cell.ch, profile_.charset);
    }
    return cost;
  }

  // Along row r from column `from` to column c, after the moves already in prefix.
  void alongRow(const State& s, Way& best, const std::string& prefix, int r, int from,
                int c) const {
    auto consider = [&best](Way way) {
      if (way.cost < best.cost) best = std::move(way);
    };
    if (from == c) {
      consider({prefix, 0, prefix.size()});
      return;
    }
    if (from < c) {
      std::size_t through = throughCost(s, r, from, c);
      if (through != kNever) consider({prefix, from, prefix.size() + through});
      std::string right = prefix + move(c - from, 'C');
      consider({right, 0, right.size()});
      return;
    }
    std::string left = prefix + move(from - c, 'D');
    consider({left, 0, left.size()});
    alongRow(s, best, prefix + "\r", r, 1, c);
  }

  // Takes the cursor to row r, column c the cheapest way.
  void moveTo(State& s, int r, int c) {
    Cursor& at = s.cursor;
    std::string jump = cursorTo(r, c);
    Way best{jump, 0, jump.size()};
    if (at.row > 0) {
      // Where the column is not known, only a CR says where the cursor stands.
      bool columnKnown = at.column > 0;
      if (r == at.row) {
        if (columnKnown)
          alongRow(s, best, "", r, at.column, c);
        else
          alongRow(s, best, "\r", r, 1, c);
      } else if (r > at.row) {
        // CR LF never goes to row 25: on a terminal of 24 rows it would scroll.
        if (r < kRows) {
          std::string lines;
          for (int k = at.row; k < r; ++k) lines += "\r\n";
          alongRow(s, best, lines, r, 1, c);
        }
        if (columnKnown) alongRow(s, best, move(r - at.row, 'B'), r, at.column, c);
      } else if (columnKnown) {
        alongRow(s, best, move(at.row - r, 'A'), r, at.column, c);
      }
    }
    s.out += best.moves;
    if (best.throughFrom > 0)
      for (int x = best.throughFrom; x < c; ++x) {
        appendGlyph(s.out, next_.cell(r, x).ch, profile_.charset);
        shown(r, x) = next_.cell(r, x);
      }
    at = {r, c};
  }

  // Sets the pen for the cell at r, c. A blank needs only its background: its foreground is
  // taken from the glyph after it, which then needs no SGR of its own.
  void penFor(State& s, int r, int c) {
    const Cell& cell = next_.cell(r, c);
    if (!isBlank(cell)) {
      s.out += colours(s.pen, cell.foreground, cell.background, profile_);
      s.pen = {cell.foreground, cell.background};
      return;
    }
    if (s.pen.known() && s.pen.background == cell.background) return;
    int foreground = s.pen.known() ? s.pen.foreground : cell.foreground;
    for (int x = c + 1; x <= kColumns; ++x) {
      const Cell& after = next_.cell(r, x);
      if (isBlank(after)) continue;
      if (after.background == cell.background) foreground = after.foreground;
      break;
    }
    s.out += colours(s.pen, foreground, cell.background, profile_);
    s.pen = {foreground, cell.background};
  }

  void put(State& s, int r, int c) {
    moveTo(s, r, c);
    penFor(s, r, c);
    appendGlyph(s.out, next_.cell(r, c).ch, profile_.charset);
    shown(r, c) = next_.cell(r, c);
    if (c < kColumns)
      s.cursor.column = c + 1;
    else if (profile_.privateModes)
      s.cursor.column = 0;  // autowrap off: still this row, in column 80 or 81
    else
      s.cursor = {};  // autowrap as the terminal has it: this row or the next
  }

  // Erases row r from column `at` (or from where the cursor stands, when that is between
  // tail and at) to its end, in the background of the row's last cell.
  void eraseTail(State& s, int r, int at, int tail) {
    int from = at;
    if (s.cursor.row == r && s.cursor.column >= tail && s.cursor.column <= at)
      from = s.cursor.column;
    else
      moveTo(s, r, at);
    int background = next_.cell(r, kColumns).background;
    if (!s.pen.known() || s.pen.background != background) {
      int foreground = s.pen.known() ? s.pen.foreground : 7;
      s.out += colours(s.pen, foreground, background, profile_);
      s.pen = {foreground, background};
    }
    // EL: the rest of the row erased in the background.
    s.out += "\x1b[K";
    for (int x = from; x <= kColumns; ++x) shown(r, x) = next_.cell(r, x);
  }

  // Brings row r up to date: cell by cell, or the changed cells before its blank tail and one
  // erase for the tail, whichever costs less.
  void drawRow(int r) {
    std::vector<int> changed;
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = next_.cell(r, c);
      if (looksSame(shown(r, c), cell)) continue;
      // A glyph in a cell that may not be written cannot be shown; a blank can, by erasing.
      if (!writable(r, c) && !isBlank(cell)) continue;
      changed.push_back(c);
    }
    if (changed.empty()) return;

    // The row's tail: the blanks of one background that end it.
    int tail = kColumns + 1;
    if (isBlank(next_.cell(r, kColumns))) {
      int background = next_.cell(r, kColumns).background;
      tail = kColumns;
      while (tail > 1 && isBlank(next_.cell(r, tail - 1)) &&
             next_.cell(r, tail - 1).background == background)
        --tail;
    }
    int firstInTail = 0;
    for (int c : changed)
      if (c >= tail) {
        firstInTail = c;
        break;
      }

    std::array<Cell, kColumns> before;
    for (int c = 1; c <= kColumns; ++c) before[c - 1] = shown(r, c);
    auto restoreRow = [&](const std::array<Cell, kColumns>& cells) {
      for (int c = 1; c <= kColumns; ++c) shown(r, c) = cells[c - 1];
    };

    std::optional<State> cellByCell;
    std::array<Cell, kColumns> afterCellByCell{};
    if (writable(r, changed.back())) {
      cellByCell = State{state_.cursor, state_.pen, {}};
      for (int c : changed) put(*cellByCell, r, c);
      for (int c = 1; c <= kColumns; ++c) afterCellByCell[c - 1] = shown(r, c);
    }
    std::optional<State> erasing;
    if (firstInTail > 0) {
      restoreRow(before);
      erasing = State{state_.cursor, state_.pen, {}};
      for (int c : changed)
        if (c < tail) put(*erasing, r, c);
      eraseTail(*erasing, r, firstInTail, tail);
    }
    State* chosen = erasing ? &*erasing : &*cellByCell;
    if (cellByCell && erasing && cellByCell->out.size() <= erasing->out.size()) {
      chosen = &*cellByCell;
      restoreRow(afterCellByCell);
    }
    state_.cursor = chosen->cursor;
    state_.pen = chosen->pen;
    out_ += chosen->out;
  }

  const ScreenModel& next_;
  const TerminalProfile& profile_;
  std::array<Cell, kRows * kColumns> shown_{};
  State state_;
  std::string& out_ = state_.out;
};

}  // namespace

unsigned char bbsGlyph(unsigned char ch) {
  if (ch < 32) return kStandIns[ch];
  if (ch == 127) return kDeleteStandIn;
  return ch;
}

std::string renderFrame(const ScreenModel* last, const ScreenModel& next,
                        const TerminalProfile& profile) {
  return renderFrame(last, next, profile,
                     last ? next.bellCount() - last->bellCount() : next.bellCount());
}

std::string renderFrame(const ScreenModel* last, const ScreenModel& next,
                        const TerminalProfile& profile, unsigned bells) {
  // Two ways, the cheaper taken: from what the terminal shows, or from an erased screen.
  FrameDrawer afresh(next, profile);
  afresh.startErased();
  afresh.draw();
  const FrameDrawer* chosen = &afresh;
  std::optional<FrameDrawer> changes;
  if (last) {
    changes.emplace(next, profile);
    changes->startFrom(*last);
    changes->draw();
    if (changes->bytes().size() <= afresh.bytes().size()) chosen = &*changes;
  }

  // DECTCEM off and on again costs 12 bytes: worth it only where a slow link would show the
  // cursor wandering over the screen, a frame of about a second at 2,400 bps.
  bool hideCursor = profile.privateModes && chosen->bytes().size() > kHideCursorAbove;
  std::string out;
  // DECAWM off: the last column never wraps or scrolls, whatever the terminal's habit. Once is
  // enough: only the restore turns it on again, and a redraw after it starts afresh.
  if (profile.privateModes && !last) out += "\x1b[?7l";
  // DECTCEM off: no cursor flickers over the cells while they are drawn.
  if (hideCursor) out += "\x1b[?25l";
  out += chosen->bytes();
  // DECTCEM on: the cursor shows where the model has it.
  if (hideCursor) out += "\x1b[?25h";
  out.append(bells, '\a');
  return out;
}

std::size_t restoreBytes(char* buf, const TerminalProfile& profile, int row, int column) {
  std::size_t n = 0;
  auto add = [&](const char* s) {
    while (*s) buf[n++] = *s++;
  };
  auto addNumber = [&](int v) {
    n = static_cast<std::size_t>(writeDigits(buf + n, static_cast<unsigned>(v)) - buf);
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
