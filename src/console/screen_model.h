// The 80x25 text screen as cells, a cursor and colours, with the DOS printing rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/charset.h"

namespace qcar {

/// What the right half of a character two columns wide holds: the left half has the character.
inline constexpr char32_t kWideRightHalf = 0x110000;

/// One character cell: a character (CP437 text's bytes as their glyphs; kWideRightHalf beside
/// a wide one), a foreground 0-31 (16 and above blink) and a background 0-7.
struct Cell {
  char32_t ch = U' ';
  unsigned char foreground = 7;
  unsigned char background = 0;
  bool operator==(const Cell&) const = default;
};

/// The screen the program draws on; the truth that the terminal and the tests read.
class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  /// Printing scrolls rows 1 to this one; the last row is reached through locate alone.
  static constexpr int kScrollRows = 24;

  /// Prints at the cursor: a text that does not fit the rest of a row starts on the next one,
  /// CR and LF end the row, BEL rings the bell, every other character is a glyph (see
  /// shownCharacters: a CP437 byte is its glyph, control bytes included). A character two
  /// columns wide takes two cells, and one that would stand in column 80 starts the next row.
  void printText(std::string_view text, Charset charset = Charset::Cp437);
  /// printText, then a line end.
  void printLine(std::string_view text = {}, Charset charset = Charset::Cp437);
  /// Moves to column 1 of the next row, scrolling rows 1-24 when below row 24.
  void lineEnd();
  /// Moves the cursor; an omitted argument keeps its value. Out of range raises 5.
  void locate(std::optional<int> row, std::optional<int> column);
  /// Sets the colours; an omitted argument keeps its value. Out of range raises 5.
  void setColor(std::optional<int> foreground, std::optional<int> background);
  /// Blanks every cell in the current colours and homes the cursor.
  void clearScreen();
  /// Blanks up to column n, after a line end when the cursor is already past it.
  void tabTo(int column);
  /// Rings the bell once.
  void beep();

  /// Puts one character at the cursor and advances it, as printText does for one.
  void putGlyph(char32_t ch);
  /// Writes a cell without moving the cursor (the line editor's rubout); a wide character it
  /// halves loses its other half.
  void setCell(int row, int column, char32_t ch);

  int cursorRow() const { return row_; }
  /// The column the cursor shows at; 80 while past the end of a row.
  int cursorColumn() const { return column_; }
  /// True after a glyph landed in column 80: the next one goes to the next row.
  bool pastEnd() const { return pastEnd_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  /// One row as CP437 bytes, all 80 of them: each character as its byte (control bytes' glyphs
  /// as those bytes), "?" where CP437 has none, a blank for a wide character's right half.
  std::string rowText(int row) const;
  /// One row's characters as UTF-8, the right halves of wide ones left out.
  std::string rowCharacters(int row) const;
  /// How often the bell has rung since the start.
  unsigned bellCount() const { return bells_; }
  /// How often rows 1-24 have scrolled since the start.
  unsigned scrollCount() const { return scrolls_; }
  /// What stands in a row, as a stamp: it changes whenever a cell of the row may have, goes
  /// with the row's cells when they scroll, and no two states of a row of any screen share
  /// one. Two screens whose rows have the same stamp (one a copy of the other, say) hold the
  /// same cells there, so that a renderer need not compare them.
  std::uint64_t rowStamp(int row) const { return stamps_[row - 1]; }

 private:
  static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  /// A new stamp for a row whose cells change.
  void touch(int row);
  void scrollUp();
  void glyph(char32_t ch);
  // Writes one cell in the current colours; a wide character it breaks is blanked.
  void writeCell(int row, int column, char32_t ch);

  std::array<Cell, kRows * kColumns> cells_{};
  // 0 for the blank rows of a new screen, which are alike on every screen.
  std::array<std::uint64_t, kRows> stamps_{};
  int row_ = 1;
  int column_ = 1;
  bool pastEnd_ = false;
  int foreground_ = 7;
  int background_ = 0;
  unsigned bells_ = 0;
  unsigned scrolls_ = 0;
};

}  // namespace qcar
