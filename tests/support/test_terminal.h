// A terminal of the tests' own: it shows what the renderer sends, knows only the sequences the
// renderer may use, and notes a fault for anything else.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "console/screen_model.h"
#include "terminal/ansi_colours.h"
#include "terminal/renderer.h"
#include "terminal/terminal_profile.h"
#include "text/char_width.h"
#include "text/cp437.h"

namespace qcar::testing {

/// What a terminal of this charset shows in a cell of the model that holds ch: the character
/// itself in UTF-8 (kWideRightHalf beside a wide one), the byte sent in CP437.
inline char32_t glyphSentFor(char32_t ch, Charset charset) {
  if (charset == Charset::Utf8) return ch;
  return ch == kWideRightHalf ? U' ' : static_cast<char32_t>(cp437CellByte(ch));
}

/// An 80-column terminal of 25 rows, or of the fewer its profile says, that plays what the
/// renderer sends and notes as a fault every byte or sequence the renderer must never send.
class TestTerminal {
 public:
  /// What one cell shows.
  struct Shown {
    char32_t glyph = 0;  // 0: never drawn
    int foreground = -1;
    int background = -1;
  };

  /// How the terminal takes the last column and the private modes.
  enum class Habit {
    /// xterm's: it honours the private modes; with autowrap on, the character after one in
    /// column 80 goes to the next row.
    Strict,
    /// ANSI.SYS's and many BBS terminals': it ignores private modes, wraps as soon as column
    /// 80 is written (on row 25 scrolling the whole screen), and homes the cursor when it
    /// erases the screen.
    WrapsAtOnce,
    /// xterm's, SyncTERM's or a tmux pane's with more than 80 columns (132 here): as Strict,
    /// but after column 80 the cursor goes on to column 81, off the model's screen, where
    /// nothing may be drawn.
    Wider,
    /// The Linux console's and pyte's: as Strict, but SGR 90-97 are bold and the colour, and
    /// bold is what makes a colour bright; 30-37 leave it on, only 22 (or 0) turns it off.
    BrightIsBold,
    /// pyte's and GNU screen's (without bce, its default): as Strict, but a row that a line
    /// feed scrolls in is blank in the terminal's own colours, not in the current background.
    NoBackgroundErase,
  };

  /// A terminal of the profile's rows (25 where it says none, at most 25).
  explicit TestTerminal(const TerminalProfile& profile, Habit habit = Habit::Strict)
      : profile_(profile),
        habit_(habit),
        rows_(profile.rows >= 1 && profile.rows < 25 ? profile.rows : 25),
        bottom_(rows_) {}

  /// Takes these bytes as the terminal would.
  void play(std::string_view bytes) {
    bool rang = false;
    for (std::size_t i = 0; i < bytes.size();) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == '\a') {
        ++bells;
        rang = true;
        ++i;
        continue;
      }
      if (rang) fault("output after the bell at byte " + std::to_string(i));
      if (b == 0x1b) {
        i = sequence(bytes, i);
        continue;
      }
      if (pendingWrap_ && b < 32)
        fault("control byte " + std::to_string(b) + " after column 80, whose effect varies");
      if (b == '\r') {
        column = 1;
        pendingWrap_ = false;
      } else if (b == '\n') {
        if (row == 24 && bottom_ == 25 && rows_ == 25)
          fault("line feed into row 25 at byte " + std::to_string(i) +
                ": a terminal of 24 rows scrolls there");
        lineFeed();
        pendingWrap_ = false;
      } else if (b < 32 || b == 127) {
        fault("raw control byte " + std::to_string(b) + " at byte " + std::to_string(i));
      } else if (profile_.charset == Charset::Cp437 || b < 0x80) {
        glyph(b);
      } else {
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        char32_t c = b & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
          c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        glyph(c);
        i += length;
        continue;
      }
      ++i;
    }
  }

  /// The cell at row, column, counted from 1.
  const Shown& at(int row, int column) const { return cells_[(row - 1) * 80 + (column - 1)]; }
  /// The DOS colours the terminal draws in now; -1 while they are the terminal's own.
  int foreground() const {
    if (ansiForeground_ < 0) return -1;
    bool bright = profile_.brightByBold || habit_ == Habit::BrightIsBold ? bold_ : brightColour_;
    return dosColour(ansiForeground_) + (bright ? 8 : 0) + (blink_ ? 16 : 0);
  }
  int background() const { return ansiBackground_ < 0 ? -1 : dosColour(ansiBackground_); }

  /// How what the terminal shows differs from the model: its cells as a person sees them (a
  /// blank by its background alone), the cursor and the colours; empty when it shows the
  /// model. Where the profile may not write the last cell, a glyph there cannot show; a
  /// terminal of fewer rows shows the model's first rows, with the cursor on its last row at
  /// the lowest.
  std::vector<std::string> differencesFrom(const ScreenModel& m) const {
    std::vector<std::string> out;
    int wrong = 0;
    for (int r = 1; r <= rows_; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const Cell& cell = m.cell(r, c);
        const Shown& shown = at(r, c);
        bool blank = cell.ch == ' ';
        if (blank && shown.glyph == U' ' && shown.background == cell.background) continue;
        if (!blank && lastCell(r, c) && profile_.wrapsAtOnce) continue;
        bool glyphRight = shown.glyph == glyphSentFor(cell.ch, profile_.charset);
        if (!blank && glyphRight && shown.foreground == cell.foreground &&
            shown.background == cell.background)
          continue;
        if (++wrong <= 3) {
          char text[120];
          std::snprintf(text, sizeof text,
                        "cell %d,%d: U+%X colours %d/%d shown as U+%X %d/%d", r, c,
                        static_cast<unsigned>(cell.ch),
                        cell.foreground, cell.background, static_cast<unsigned>(shown.glyph),
                        shown.foreground, shown.background);
          out.push_back(text);
        }
      }
    }
    if (wrong > 0) out.push_back(std::to_string(wrong) + " cells shown wrong");
    if (row != std::min(m.cursorRow(), rows_) || column != m.cursorColumn())
      out.push_back("cursor at " + std::to_string(row) + "," + std::to_string(column) +
                    ", the model's at " + std::to_string(m.cursorRow()) + "," +
                    std::to_string(m.cursorColumn()));
    if (!cursorShown) out.push_back("cursor hidden");
    if (foreground() != m.foreground() || background() != m.background())
      out.push_back("colours " + std::to_string(foreground()) + "/" +
                    std::to_string(background()) + ", the model's " +
                    std::to_string(m.foreground()) + "/" + std::to_string(m.background()));
    return out;
  }

  /// The renderer no longer knows the colours this terminal draws in (it draws afresh, as
  /// after the shell had the terminal): its next SGR may set them to what they already are.
  void coloursUnknown() { coloursUnknown_ = true; }

  /// Draws in these DOS colours from now on, as though the renderer had set them.
  void drawIn(int dosForeground, int dosBackground) {
    ansiForeground_ = ansiColour(dosForeground);
    ansiBackground_ = ansiColour(dosBackground);
    bold_ = brightColour_ = (dosForeground & 8) != 0;
    blink_ = (dosForeground & 16) != 0;
  }

  /// The text of a row as shown, blanks and all, for messages.
  std::string rowText(int r) const {
    std::string text;
    for (int c = 1; c <= 80; ++c) {
      char32_t g = at(r, c).glyph;
      text += g >= 32 && g < 127 ? static_cast<char>(g) : g == 0 ? '.' : '#';
    }
    return text;
  }

  /// Whether this is the cell that a terminal which wraps at once scrolls at: the last one of
  /// its last row, or of row 25 (which a taller terminal would not scroll at, but the renderer
  /// cannot know which it is).
  bool lastCell(int r, int c) const { return c == 80 && (r == rows_ || r == 25); }
  /// The terminal's rows.
  int rows() const { return rows_; }

  int row = 1;
  int column = 1;
  bool cursorShown = true;
  bool autowrap = true;
  int bells = 0;
  /// How often the whole screen scrolled, with no scroll region set.
  int scrolls = 0;
  /// How often rows 1-24 scrolled in a scroll region (on a terminal of 24 rows, the whole
  /// screen).
  int regionScrolls = 0;
  /// Everything the terminal was sent that the renderer must never send.
  std::vector<std::string> faults;

 private:
  void fault(const std::string& what) { faults.push_back(what); }

  // Down a row; at the bottom of the scrolling region (the last row, unless one is set) the
  // region scrolls, its new row erased in the background, or in the terminal's own colours
  // where it does not erase in the background.
  void lineFeed() {
    if (row != bottom_) {
      row = std::min(row + 1, rows_);
      return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + 80);
    Shown blank{U' ', foreground(), background()};
    if (habit_ == Habit::NoBackgroundErase) blank = {U' ', -1, -1};
    cells_.insert(cells_.begin() + (bottom_ - 1) * 80, 80, blank);
    penUnused_ = false;
    if (region_)
      ++regionScrolls;
    else
      ++scrolls;
  }

  void erase(int from, int to) {
    for (int i = from; i < to; ++i) cells_[i] = {U' ', foreground(), background()};
  }

  std::size_t sequence(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      fault("ESC without [ at byte " + std::to_string(i));
      return i + 1;
    }
    std::size_t k = i + 2;
    while (k < bytes.size() && bytes[k] >= 0x30 && bytes[k] <= 0x3F) ++k;
    if (k >= bytes.size() || bytes[k] < 0x40 || bytes[k] > 0x7E) {
      fault("unfinished sequence at byte " + std::to_string(i));
      return k;
    }
    std::string params(bytes.substr(i + 2, k - i - 2));
    char final = bytes[k];
    std::string name = "ESC [" + params + final;
    if (!params.empty() && params[0] == '?') {
      privateMode(params, final, name);
      return k + 1;
    }
    // Terminals differ in what a sequence does to a pending wrap: only a glyph or CUP is sure.
    if (pendingWrap_ && final != 'H' && final != 'f')
      fault("sequence after column 80, whose effect varies: " + name);
    pendingWrap_ = false;
    int n = params.empty() ? 0 : std::atoi(params.c_str());
    int moves = n == 0 ? 1 : n;
    bool plainNumber = params.find_first_not_of("0123456789") == std::string::npos;
    if (final == 'H' || final == 'f') {
      int r = 1, c = 1;
      if (!params.empty() && std::sscanf(params.c_str(), "%d;%d", &r, &c) < 1) fault(name);
      if (r < 1 || r > rows_ || c < 1 || c > 80) fault("off the screen: " + name);
      row = std::clamp(r, 1, rows_);
      column = std::clamp(c, 1, 80);
    } else if (final == 'A' && plainNumber) {
      row = std::max(1, row - moves);
    } else if (final == 'B' && plainNumber) {
      row = std::min(rows_, row + moves);
    } else if (final == 'C' && plainNumber) {
      column = std::min(width(), column + moves);
    } else if (final == 'D' && plainNumber) {
      column = std::max(1, column - moves);
    } else if (final == 'J' && params == "2") {
      erase(0, rows_ * 80);
      penUnused_ = false;
      // ANSI.SYS homes the cursor here; xterm leaves it.
      if (habit_ == Habit::WrapsAtOnce) row = column = 1;
    } else if (final == 'K' && (params.empty() || params == "0")) {
      erase((row - 1) * 80 + column - 1, row * 80);
      penUnused_ = false;
    } else if (final == 'm') {
      // Colours set and set again before anything is drawn in them cost bytes for nothing.
      if (penUnused_) fault("SGR with nothing drawn since the one before: " + name);
      penUnused_ = true;
      sgr(params);
    } else if (final == 'r' && (params.empty() || params == "1;24") && profile_.privateModes &&
               rows_ >= 24) {
      // DECSTBM: the whole screen scrolls, or rows 1-24 alone (on a terminal of 24 rows, the
      // whole screen too), and the cursor goes home.
      bool region = !params.empty();
      if (region == region_) fault("scroll region set as it was: " + name);
      region_ = region;
      bottom_ = region ? 24 : rows_;
      row = column = 1;
    } else {
      fault("unexpected sequence " + name);
    }
    return k + 1;
  }

  void privateMode(const std::string& params, char final, const std::string& name) {
    if (!profile_.privateModes) fault("private mode in a profile without them: " + name);
    if ((final != 'h' && final != 'l') || (params != "?25" && params != "?7")) {
      fault("unexpected sequence " + name);
      return;
    }
    if (habit_ == Habit::WrapsAtOnce) return;
    bool& mode = params == "?25" ? cursorShown : autowrap;
    // Turning off may be sent afresh, where what the terminal has is not known; turning on
    // what is on is never needed.
    if (mode && final == 'h') fault("mode set as it was: " + name);
    mode = final == 'h';
  }

  void sgr(const std::string& params) {
    auto look = [this] {
      return std::tuple(ansiForeground_, ansiBackground_, bold_, brightColour_, blink_);
    };
    auto before = look();
    sgrParameters(params);
    if (look() == before && !coloursUnknown_)
      fault("SGR that changes nothing: ESC [" + params + "m");
    coloursUnknown_ = false;
  }

  void sgrParameters(const std::string& params) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = params.find(';', start);
      int n = std::atoi(params.substr(start, end - start).c_str());
      bool allowed = n == 0 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47) ||
                     (profile_.brightByBold ? n == 1 : (n == 22 || (n >= 90 && n <= 97)));
      if (!allowed) fault("SGR " + std::to_string(n) + " outside the profile");
      // A colour or attribute sent that is already so costs bytes for nothing. 22 is needed
      // only after 90-97, which some terminals take as bold.
      bool already = (n == 1 && bold_) || (n == 5 && blink_) ||
                     (n == 22 && !brightColour_ && !bold_) ||
                     (n >= 30 && n <= 37 && ansiForeground_ == n - 30 &&
                      (profile_.brightByBold || !brightColour_)) ||
                     (n >= 90 && n <= 97 && ansiForeground_ == n - 90 && brightColour_) ||
                     (n >= 40 && n <= 47 && ansiBackground_ == n - 40);
      if (already) fault("SGR " + std::to_string(n) + " sets what is already so in ESC [" + params + "m");
      if (n == 0) {
        // The terminal's own colours: not the model's, whatever they look like.
        ansiForeground_ = ansiBackground_ = -1;
        bold_ = brightColour_ = blink_ = false;
      }
      if (n == 1) bold_ = true;
      if (n == 22) bold_ = false;
      if (n == 5) blink_ = true;
      if (n >= 30 && n <= 37) ansiForeground_ = n - 30, brightColour_ = false;
      if (n >= 90 && n <= 97) ansiForeground_ = n - 90, brightColour_ = true;
      if (n >= 90 && n <= 97 && habit_ == Habit::BrightIsBold) bold_ = true;
      if (n >= 40 && n <= 47) ansiBackground_ = n - 40;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

  int width() const { return habit_ == Habit::Wider ? 132 : 80; }

  void glyph(char32_t c) {
    // The modern profile promises autowrap off before it draws.
    if (profile_.privateModes && autowrap && habit_ != Habit::WrapsAtOnce)
      fault("drawn with autowrap on");
    if (column > 80) {
      fault("drawn in column " + std::to_string(column) + ", past the model's screen");
      column = std::min(width(), column + 1);
      return;
    }
    if (pendingWrap_) {
      pendingWrap_ = false;
      column = 1;
      lineFeed();
    }
    // As terminals do, a glyph over half a wide character blanks its other half.
    auto cell = [this](int col) -> Shown& { return cells_[(row - 1) * 80 + (col - 1)]; };
    bool wide = profile_.charset == Charset::Utf8 && columnWidth(c) == 2;
    if (wide && column == 80) fault("a wide character drawn in column 80");
    for (int col = column; col <= std::min(80, column + (wide ? 1 : 0)); ++col) {
      if (cell(col).glyph == kWideRightHalf && col > 1) cell(col - 1).glyph = U' ';
      if (col < 80 && cell(col + 1).glyph == kWideRightHalf && columnWidth(cell(col).glyph) == 2)
        cell(col + 1).glyph = U' ';
    }
    cell(column) = {c, foreground(), background()};
    if (wide && column < 80) {
      ++column;
      cell(column) = {kWideRightHalf, foreground(), background()};
    }
    penUnused_ = false;
    if (column < width()) {
      ++column;
    } else if (habit_ == Habit::WrapsAtOnce) {
      column = 1;
      lineFeed();
    } else if (autowrap) {
      pendingWrap_ = true;
    }
  }

  TerminalProfile profile_;
  Habit habit_;
  // The terminal's rows, and the last row of its scrolling region.
  int rows_;
  int bottom_;
  // A scroll region of rows 1-24 is set.
  bool region_ = false;
  std::vector<Shown> cells_ = std::vector<Shown>(25 * 80);
  int ansiForeground_ = -1;
  int ansiBackground_ = -1;
  bool bold_ = false;
  bool brightColour_ = false;
  bool blink_ = false;
  // xterm's state after a glyph in column 80 with autowrap on: the next glyph wraps first.
  bool pendingWrap_ = false;
  // Colours were set and nothing has been drawn in them yet.
  bool penUnused_ = false;
  // The next SGR comes from a renderer that does not know the colours.
  bool coloursUnknown_ = false;
};

/// The profile for a terminal of this many rows.
constexpr TerminalProfile withRows(TerminalProfile profile, int rows) {
  profile.rows = rows;
  return profile;
}

/// A profile and the terminal it is played on.
struct TerminalSetup {
  TerminalProfile profile;
  TestTerminal::Habit habit;
  const char* name;
};

/// Every terminal a frame must come out right on: the BBS profile on ANSI.SYS and on xterm
/// with autowrap left on, the modern one on xterm, both on a terminal wider than 80, the
/// modern one on the Linux console and on a terminal that fills a row scrolled in with its own
/// colours; and both profiles again on terminals of 24 rows, the usual default.
inline constexpr TerminalSetup kTerminalSetups[] = {
    {kBbsProfile, TestTerminal::Habit::WrapsAtOnce, "BBS profile, wraps at once"},
    {kBbsProfile, TestTerminal::Habit::Strict, "BBS profile, xterm"},
    {kModernProfile, TestTerminal::Habit::Strict, "modern profile"},
    {kBbsProfile, TestTerminal::Habit::Wider, "BBS profile, 132 columns"},
    {kModernProfile, TestTerminal::Habit::Wider, "modern profile, 132 columns"},
    {kModernProfile, TestTerminal::Habit::BrightIsBold, "modern profile, 90-97 as bold"},
    {kModernProfile, TestTerminal::Habit::NoBackgroundErase,
     "modern profile, rows scrolled in unpainted"},
    {withRows(kBbsProfile, 24), TestTerminal::Habit::WrapsAtOnce,
     "BBS profile, wraps at once, 24 rows"},
    {withRows(kBbsProfile, 24), TestTerminal::Habit::Strict, "BBS profile, xterm, 24 rows"},
    {withRows(kModernProfile, 24), TestTerminal::Habit::Strict, "modern profile, 24 rows"},
    {withRows(kModernProfile, 24), TestTerminal::Habit::NoBackgroundErase,
     "modern profile, rows scrolled in unpainted, 24 rows"},
};

/// The text of a frame without the escape sequences the renderer made.
inline std::string withoutSequences(std::string_view frame) {
  std::string text;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == 0x1b && i + 1 < frame.size() && frame[i + 1] == '[') {
      i += 2;
      while (i < frame.size() && (frame[i] < 0x40 || frame[i] > 0x7E)) ++i;
      continue;
    }
    text += frame[i];
  }
  return text;
}

/// How often part stands in text.
inline std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t i = text.find(part); i != std::string_view::npos; i = text.find(part, i + 1))
    ++n;
  return n;
}

}  // namespace qcar::testing
