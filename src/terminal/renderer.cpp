// The renderer: compares what the terminal shows with the next screen and sends what changed,
// the cheapest way the terminal's profile allows.
#include "terminal/renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "system/numbers.h"
#include "terminal/ansi_colours.h"
#include "text/char_width.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace qcar {
namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kColumns = ScreenModel::kColumns;
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kHideCursorAbove = 240;
// The background of a cell whose look the terminal decides: a row it scrolled in, which a
// terminal may fill with its own colours rather than the current ones. No screen has it, so
// such a cell is always drawn.
constexpr unsigned char kUnknownBackground = 0xFF;

// The terminal's rows: 25 where they are not known.
int terminalRows(const TerminalProfile& profile) { return profile.rows >= 1 ? profile.rows : kRows; }

// The rows of the screen the terminal shows: all 25, or as many as it has.
int rowsShown(const TerminalProfile& profile) { return std::min(terminalRows(profile), kRows); }

// A terminal that wraps at once scrolls the whole screen when its last cell is written: row
// 25's, or that of its last row where it has fewer. No other cell is out of bounds.
bool cellWritable(const TerminalProfile& profile, int r, int c) {
  return !(profile.wrapsAtOnce && c == kColumns && (r == kRows || r == rowsShown(profile)));
}

bool isBlank(const Cell& cell) { return cell.ch == U' '; }

// The left half of a character two columns wide.
// No character below U+1100 is wide: the box drawings and Latin letters need no look-up.
bool isWide(const Cell& cell) { return cell.ch >= 0x1100 && columnWidth(cell.ch) == 2; }

// A blank looks the same whatever its foreground: only its background shows.
bool looksSame(const Cell& a, const Cell& b) {
  if (isBlank(a) || isBlank(b)) return isBlank(a) && isBlank(b) && a.background == b.background;
  return a == b;
}

// A UTF-8 terminal is sent the character, which fills both halves of a wide one; a CP437 one a
// byte a cell, a blank for the right half.
void appendGlyph(std::string& out, char32_t ch, Charset charset) {
  if (charset == Charset::Utf8) {
    if (ch != kWideRightHalf) appendUtf8(out, ch);
  } else {
    out += static_cast<char>(ch == kWideRightHalf ? ' ' : cp437CellByte(ch));
  }
}

std::size_t glyphSize(char32_t ch, Charset charset) {
  if (charset == Charset::Cp437) return 1;
  if (ch < 0x80) return 1;
  if (ch == kWideRightHalf) return 0;
  return ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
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

// The SGR that takes the pen to these colours: only what changed, unless an attribute must go
// off, which takes a reset and then both colours.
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
  std::string base = std::to_string(ansiColour(foreground));
  bool baseChanged = reset || (pen.foreground & 7) != (foreground & 7);
  if (profile.brightByBold) {
    // BBS terminals take bold as the bright colours and know no 90-97.
    if (bright && (reset || !wasBright)) add("1");
    if (baseChanged) add("3" + base);
  } else if (baseChanged || bright != wasBright) {
    // Modern terminals draw 1 as bold: the bright colours have numbers of their own. The Linux
    // console and pyte take 90-97 as bold and the colour, and 30-37 leave bold on: a normal
    // colour after a bright one turns it off.
    if (bright)
      add("9" + base);
    else
      add((wasBright && !reset ? "22;3" : "3") + base);
  }
  if (blink && (reset || !wasBlink)) add("5");
  if (reset || pen.background != background) add("4" + std::to_string(ansiColour(background)));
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
      : next_(next), profile_(profile), rows_(rowsShown(profile)) {
    for (int r = 1; r <= kRows; ++r) order_[r - 1] = r;
  }

  /// Whether any glyph of the next screen blinks.
  static bool blinks(const ScreenModel& screen) {
    for (int r = 1; r <= kRows; ++r)
      if (rowBlinks(screen, r)) return true;
    return false;
  }

  /// Draws the rows that hold a blinking glyph after the others: blink goes off only with a
  /// reset, which then sets both colours again, so it is best turned on last.
  void blinkingRowsLast() {
    std::stable_partition(order_.begin(), order_.end(),
                          [this](int r) { return !rowBlinks(next_, r); });
  }

  /// The terminal shows last, with the cursor and colours it left. Rows whose stamps match
  /// the next screen's are known to look as it has them: they are not compared.
  void startFrom(const ScreenModel& last) {
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) shown(r, c) = last.cell(r, c);
      lastStamps_[r - 1] = last.rowStamp(r);
      same_[r - 1] = lastStamps_[r - 1] == next_.rowStamp(r);
    }
    state_.cursor = {last.cursorRow(), last.cursorColumn()};
    state_.pen = {last.foreground(), last.background()};
  }

  /// The terminal draws in these colours, whatever it shows.
  void startWithPen(int foreground, int background) { state_.pen = {foreground, background}; }

  /// The terminal's screen is unknown or not worth keeping: it is erased first, in the
  /// background most of the next screen's blanks have.
  void startErased() {
    int counts[8] = {};
    for (int r = 1; r <= rows_; ++r)
      for (int c = 1; c <= kColumns; ++c)
        if (isBlank(next_.cell(r, c))) ++counts[next_.cell(r, c).background & 7];
    int background = 0;
    for (int b = 1; b < 8; ++b)
      if (counts[b] > counts[background]) background = b;
    // In the colours of the first glyph that will stand on it, so that it needs no SGR.
    int foreground = 7;
    for (int i = 0; i < kRows * kColumns && foreground == 7; ++i) {
      int r = order_[i / kColumns];
      const Cell& cell = next_.cell(r, i % kColumns + 1);
      if (r <= rows_ && !isBlank(cell) && cell.background == background)
        foreground = cell.foreground;
    }
    // Where the pen is known and already right, the erase needs no SGR before it.
    if (state_.pen.known() && state_.pen.background == background) foreground = state_.pen.foreground;
    out_ += colours(state_.pen, foreground, background, profile_);
    // ED: the screen erased in the pen's background. ANSI.SYS homes the cursor, xterm does not.
    out_ += "\x1b[2J";
    state_.pen = {foreground, background};
    state_.cursor = {};
    Cell erased;
    erased.background = static_cast<unsigned char>(background);
    shown_.fill(erased);
  }

  /// Scrolls rows 1-24 of what the terminal shows up by this many rows, in a scroll region.
  /// The rows that come in below are blank in colours the terminal chooses (the pen's
  /// background, or its own where it fills with that): they are painted afresh.
  void scroll(int rows) {
    // DECSTBM: rows 1-24 scroll on their own; the cursor goes home.
    out_ += "\x1b[1;24r";
    // CUP: the region's last row, where each line feed scrolls it.
    out_ += cursorTo(ScreenModel::kScrollRows, 1);
    out_.append(static_cast<std::size_t>(rows), '\n');
    // DECSTBM: the whole screen again, so that no move after this scrolls; the cursor goes home.
    out_ += "\x1b[r";
    Cell blank;
    blank.background = kUnknownBackground;
    for (int r = 1; r <= ScreenModel::kScrollRows; ++r) {
      bool moved = r + rows <= ScreenModel::kScrollRows;
      for (int c = 1; c <= kColumns; ++c) shown(r, c) = moved ? shown(r + rows, c) : blank;
      // A row that moved up looks as the next screen has it where its stamp went with it.
      same_[r - 1] = moved && lastStamps_[r + rows - 1] == next_.rowStamp(r);
    }
    state_.cursor = {1, 1};
  }

  /// Draws every cell that does not yet look as the next screen has it, then leaves the cursor
  /// where the next screen has it. The colours stay those of the last thing drawn: no cell
  /// shows them, and the next frame starts from them.
  void draw() {
    for (int r : order_) drawRow(r);
    // A terminal shorter than the screen has the cursor on its last row at the lowest.
    moveTo(state_, std::min(next_.cursorRow(), rows_), next_.cursorColumn());
  }

  const std::string& bytes() const { return out_; }
  /// The colours the terminal draws in once the frame is drawn.
  int foreground() const { return state_.pen.foreground; }
  int background() const { return state_.pen.background; }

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

  static bool rowBlinks(const ScreenModel& screen, int r) {
    for (int c = 1; c <= kColumns; ++c)
      if (!isBlank(screen.cell(r, c)) && (screen.cell(r, c).foreground & 16) != 0) return true;
    return false;
  }

  bool writable(int r, int c) const { return cellWritable(profile_, r, c); }

  // The bytes of writing row r's glyphs from column `from` up to `to` in the pen, when each
  // of them then looks as the next screen has it; kNever when one would not.
  std::size_t throughCost(const State& s, int r, int from, int to) const {
    if (!s.pen.known()) return kNever;
    // A UTF-8 terminal writes a wide character whole: the way through may neither begin on its
    // right half nor end between its halves.
    if (profile_.charset == Charset::Utf8 && from < to &&
        (next_.cell(r, from).ch == kWideRightHalf || isWide(next_.cell(r, to - 1))))
      return kNever;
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
    // Already there, as after every glyph but a row's last: no way costs less than none.
    if (at.row == r && at.column == c) return;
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
      s.pen = {static_cast<int>(cell.foreground), static_cast<int>(cell.background)};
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
    s.pen = {foreground, static_cast<int>(cell.background)};
  }

  void put(State& s, int r, int c) {
    moveTo(s, r, c);
    penFor(s, r, c);
    appendGlyph(s.out, next_.cell(r, c).ch, profile_.charset);
    shown(r, c) = next_.cell(r, c);
    // On a UTF-8 terminal a wide character fills its right half too.
    if (profile_.charset == Charset::Utf8 && isWide(next_.cell(r, c)) && c < kColumns) {
      ++c;
      shown(r, c) = next_.cell(r, c);
    }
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
  // erase for the tail, whichever costs less. Rows below the terminal's last are never drawn.
  void drawRow(int r) {
    if (r > rows_ || same_[r - 1]) return;
    std::vector<int> changed;
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = next_.cell(r, c);
      if (looksSame(shown(r, c), cell)) continue;
      // A glyph in a cell that may not be written cannot be shown; a blank can, by erasing.
      if (!writable(r, c) && !isBlank(cell)) continue;
      // A UTF-8 terminal draws a wide character from its left half.
      if (profile_.charset == Charset::Utf8 && cell.ch == kWideRightHalf && c > 1) {
        if (changed.empty() || changed.back() != c - 1) changed.push_back(c - 1);
        continue;
      }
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
  // The rows the terminal shows.
  int rows_;
  // The rows in the order they are drawn.
  std::array<int, kRows> order_;
  // The stamps of the rows the terminal shows, and the rows known to look as the next screen
  // has them.
  std::array<std::uint64_t, kRows> lastStamps_{};
  std::array<bool, kRows> same_{};
  std::array<Cell, kRows * kColumns> shown_{};
  State state_;
  std::string& out_ = state_.out;
};

// The least a screen drawn afresh can cost: its erase, and a byte for each glyph the terminal
// shows of it.
std::size_t leastCostAfresh(const ScreenModel& next, const TerminalProfile& profile) {
  std::size_t glyphs = 0;
  int rows = rowsShown(profile);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= kColumns; ++c)
      if (!isBlank(next.cell(r, c)) && cellWritable(profile, r, c)) ++glyphs;
  return std::string_view("\x1b[2J").size() + glyphs;
}

// Writes into out the cheapest way from row, column (row 0: not known) to column 1 of row
// target, and returns its length. Allocates nothing, for the restore in a signal handler.
std::size_t moveToColumnOne(char* out, int row, int column, int target) {
  char best[16];
  std::size_t bestSize = 0;
  auto put = [](char* to, std::size_t& size, const char* s) {
    while (*s) to[size++] = *s++;
  };
  auto putNumber = [](char* to, std::size_t& size, int v) {
    size = static_cast<std::size_t>(writeDigits(to + size, static_cast<unsigned>(v)) - to);
  };
  // CUP: from anywhere.
  put(best, bestSize, "\x1b[");
  if (target > 1) putNumber(best, bestSize, target);
  put(best, bestSize, "H");
  if (row > 0) {
    char way[16];
    std::size_t size = 0;
    if (column != 1) put(way, size, "\r");
    int rows = target > row ? target - row : row - target;
    // A line feed never goes into row 25: on a terminal of 24 rows it would scroll.
    if (target > row && target < kRows && rows < 4) {
      for (int k = 0; k < rows; ++k) put(way, size, "\n");
    } else if (rows > 0) {
      // CUD or CUU: down or up, never scrolling.
      put(way, size, "\x1b[");
      if (rows > 1) putNumber(way, size, rows);
      put(way, size, target > row ? "B" : "A");
    }
    if (size < bestSize) {
      std::copy(way, way + size, best);
      bestSize = size;
    }
  }
  std::copy(best, best + bestSize, out);
  return bestSize;
}

}  // namespace

Frame renderFrame(const ScreenModel* shown, const ScreenModel& next,
                  const TerminalProfile& profile) {
  return renderFrame(shown, next, profile,
                     shown ? next.bellCount() - shown->bellCount() : next.bellCount());
}

Frame renderFrame(const ScreenModel* shown, const ScreenModel& next,
                  const TerminalProfile& profile, unsigned bells) {
  // The cheapest way taken: from what the terminal shows, from what it shows scrolled as the
  // screen has scrolled since, or from an erased screen.
  const FrameDrawer* chosen = nullptr;
  std::optional<FrameDrawer> changes;
  std::optional<FrameDrawer> scrolled;
  if (shown) {
    changes.emplace(next, profile);
    changes->startFrom(*shown);
    changes->draw();
    chosen = &*changes;
    // The BBS profile sets no scroll region: it redraws what scrolled. Nor does a terminal too
    // short for one of rows 1-24.
    unsigned rows = next.scrollCount() - shown->scrollCount();
    if (profile.privateModes && rowsShown(profile) >= ScreenModel::kScrollRows && rows > 0 &&
        rows < ScreenModel::kScrollRows) {
      scrolled.emplace(next, profile);
      scrolled->startFrom(*shown);
      scrolled->scroll(static_cast<int>(rows));
      scrolled->draw();
    }
  }
  // A screen drawn afresh costs at least its erase and a byte for each glyph: changes that
  // cost no more are taken without weighing it, as a key that changes a cell or none is.
  std::optional<FrameDrawer> afresh;
  std::optional<FrameDrawer> blinkLast;
  if (!changes || changes->bytes().size() > leastCostAfresh(next, profile)) {
    afresh.emplace(next, profile);
    if (shown) afresh->startWithPen(shown->foreground(), shown->background());
    afresh->startErased();
    afresh->draw();
    if (!changes || afresh->bytes().size() < changes->bytes().size()) chosen = &*afresh;
    if (FrameDrawer::blinks(next)) {
      blinkLast.emplace(next, profile);
      blinkLast->blinkingRowsLast();
      if (shown) blinkLast->startWithPen(shown->foreground(), shown->background());
      blinkLast->startErased();
      blinkLast->draw();
      if (blinkLast->bytes().size() < afresh->bytes().size() &&
          (!changes || blinkLast->bytes().size() < changes->bytes().size()))
        chosen = &*blinkLast;
    }
  }
  if (scrolled && scrolled->bytes().size() < chosen->bytes().size()) chosen = &*scrolled;

  // DECTCEM off and on again costs 12 bytes: worth it only where a slow link would show the
  // cursor wandering over the screen, a frame of about a second at 2,400 bps.
  bool hideCursor = profile.privateModes && chosen->bytes().size() > kHideCursorAbove;
  std::string out;
  // DECAWM off: the last column never wraps or scrolls, whatever the terminal's habit. Once is
  // enough: only the restore turns it on again, and a redraw after it starts afresh.
  if (profile.privateModes && !shown) out += "\x1b[?7l";
  // DECTCEM off: no cursor flickers over the cells while they are drawn.
  if (hideCursor) out += "\x1b[?25l";
  out += chosen->bytes();
  // DECTCEM on: the cursor shows where the model has it.
  if (hideCursor) out += "\x1b[?25h";
  out.append(bells, '\a');
  Frame frame{std::move(out), next};
  frame.shown.setColor(chosen->foreground(), chosen->background());
  return frame;
}

int lowestRowShown(const ScreenModel& screen) {
  for (int r = kRows; r >= 1; --r)
    for (int c = 1; c <= kColumns; ++c)
      if (!isBlank(screen.cell(r, c)) || screen.cell(r, c).background != 0) return r;
  return 0;
}

std::size_t restoreBytes(char* buf, const TerminalProfile& profile, const HandBack& at) {
  // Nothing was drawn: the terminal is as it was found.
  if (!at.drawn) return 0;
  std::size_t n = 0;
  auto add = [&](const char* s) {
    while (*s) buf[n++] = *s++;
  };
  // A terminal shorter than the screen has the cursor on its last row at the lowest.
  int row = std::min(at.row, rowsShown(profile));
  int column = at.column;
  // A frame cut short may have hidden the cursor and set a scroll region, and left the cursor
  // anywhere; a whole frame shows the cursor and resets the region before it ends.
  if (at.frameCut) {
    row = column = 0;
    if (profile.privateModes) {
      // DECSTBM: the whole screen scrolls again; this homes the cursor.
      add("\x1b[r");
      // DECTCEM on: the cursor shows.
      add("\x1b[?25h");
    }
  }
  // Column 1 of the row below the lowest one that shows anything, so that the shell's prompt
  // or the BBS's next line lands under the screen. Where that row is the terminal's last (row
  // 24 of a terminal of 24 rows, row 25 of one of 25), there is none below: the whole screen
  // goes up a row, as it does for any line ended on the last row.
  int rows = terminalRows(profile);
  int target = std::min(at.lowestRow, rowsShown(profile)) + 1;
  n += moveToColumnOne(buf + n, row, column, std::min(target, rows));
  bool reset = false;
  if (target > rows) {
    // SGR 0: first, so that the row that comes in takes the terminal's own colours.
    add("\x1b[0m");
    reset = true;
    // LF: on the last row, the whole screen up a row.
    add("\n");
  }
  // DECAWM on: the shell's lines wrap again.
  if (profile.privateModes) add("\x1b[?7h");
  // SGR 0: the terminal's own colours.
  if (!reset) add("\x1b[0m");
  return n;
}

HandBack handedBack(const TerminalProfile& profile, const HandBack& at) {
  if (!at.drawn) return at;
  int rows = terminalRows(profile);
  int target = std::min(at.lowestRow, rowsShown(profile)) + 1;
  HandBack after;
  after.row = std::min(target, rows);
  after.column = 1;
  // Where the way out scrolled, the screen went up a row with it.
  after.lowestRow = target > rows ? target - 2 : target - 1;
  return after;
}

}  // namespace qcar
