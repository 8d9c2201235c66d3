// The DOS printing rules on an 80x25 grid of cells.
#include "console/screen_model.h"

#include <algorithm>

#include "system/run_error.h"
#include "text/char_width.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace qcar {
namespace {

// The last stamp given to a row of any screen.
std::uint64_t lastStamp = 0;

}  // namespace

void ScreenModel::touch(int row) { stamps_[row - 1] = ++lastStamp; }

void ScreenModel::scrollUp() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
  Cell blank;
  blank.foreground = static_cast<unsigned char>(foreground_);
  blank.background = static_cast<unsigned char>(background_);
  std::fill(cells_.begin() + (kScrollRows - 1) * kColumns, cells_.begin() + kScrollRows * kColumns,
            blank);
  std::copy(stamps_.begin() + 1, stamps_.begin() + kScrollRows, stamps_.begin());
  touch(kScrollRows);
  ++scrolls_;
}

void ScreenModel::lineEnd() {
  pastEnd_ = false;
  column_ = 1;
  // Row 25 is outside the scrolling rows: a line end there scrolls them and lands on row 24.
  if (row_ >= kScrollRows) {
    scrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
}

void ScreenModel::writeCell(int row, int column, char32_t ch) {
  Cell& c = cells_[index(row, column)];
  // Half a wide character is never left behind: the other half becomes a blank.
  if (c.ch == kWideRightHalf && column > 1) cells_[index(row, column - 1)].ch = U' ';
  if (c.ch != kWideRightHalf && column < kColumns &&
      cells_[index(row, column + 1)].ch == kWideRightHalf)
    cells_[index(row, column + 1)].ch = U' ';
  c.ch = ch;
  c.foreground = static_cast<unsigned char>(foreground_);
  c.background = static_cast<unsigned char>(background_);
  touch(row);
}

void ScreenModel::glyph(char32_t ch) {
  // No control character is ever a cell's: ASCII ones are their CP437 glyphs, C1 ones none.
  if (ch < 0x20 || ch == 0x7F) ch = cp437ToUnicode(static_cast<unsigned char>(ch));
  if (ch >= 0x80 && ch < 0xA0) ch = U'\uFFFD';
  if (pastEnd_) lineEnd();
  bool wide = columnWidth(ch) == 2;
  // A wide character does not fit in the last column: it starts the next row, as terminals
  // draw it, and the last column is a blank.
  if (wide && column_ == kColumns) {
    writeCell(row_, column_, U' ');
    lineEnd();
  }
  // The right half first: breaking what stood there must not blank the new left half.
  if (wide) writeCell(row_, column_ + 1, U' ');
  writeCell(row_, column_, ch);
  if (wide) {
    cells_[index(row_, column_ + 1)].ch = kWideRightHalf;
    ++column_;
  }
  if (column_ == kColumns)
    pastEnd_ = true;
  else
    ++column_;
}

void ScreenModel::putGlyph(char32_t ch) { glyph(ch); }

void ScreenModel::setCell(int row, int column, char32_t ch) { writeCell(row, column, ch); }

void ScreenModel::printText(std::string_view text, Charset charset) {
  std::u32string shown = shownCharacters(text, charset);
  // A text that does not fit the rest of the row starts on the next one, unless the row is
  // still empty to its left; the past-the-end cursor counts as column 81.
  int column = pastEnd_ ? kColumns + 1 : column_;
  if (column > 1 && column - 1 + static_cast<long long>(columnsOf(shown)) > kColumns) lineEnd();
  for (char32_t ch : shown) {
    if (ch == '\r' || ch == '\n')
      lineEnd();
    else if (ch == '\a')
      beep();
    else
      glyph(ch);
  }
}

void ScreenModel::printLine(std::string_view text, Charset charset) {
  printText(text, charset);
  lineEnd();
}

void ScreenModel::locate(std::optional<int> row, std::optional<int> column) {
  int r = row.value_or(row_);
  int c = column.value_or(pastEnd_ ? kColumns : column_);
  if (r < 1 || r > kRows || c < 1 || c > kColumns) raiseRunError(5);
  // Naming only the row keeps a past-the-end cursor where it was.
  if (row && !column && pastEnd_) {
    row_ = r;
    return;
  }
  row_ = r;
  column_ = c;
  pastEnd_ = false;
}

void ScreenModel::setColor(std::optional<int> foreground, std::optional<int> background) {
  if (foreground && (*foreground < 0 || *foreground > 31)) raiseRunError(5);
  if (background && (*background < 0 || *background > 7)) raiseRunError(5);
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
}

void ScreenModel::clearScreen() {
  Cell blank;
  blank.foreground = static_cast<unsigned char>(foreground_);
  blank.background = static_cast<unsigned char>(background_);
  cells_.fill(blank);
  for (int r = 1; r <= kRows; ++r) touch(r);
  row_ = 1;
  column_ = 1;
  pastEnd_ = false;
}

void ScreenModel::tabTo(int column) {
  if (column <= 1) return;
  // Past the right edge a tab stop wraps round the row, as on the DOS screen.
  column = (column - 1) % kColumns + 1;
  if (column == 1) return;
  if (pastEnd_ || column_ > column) lineEnd();
  while (column_ < column) glyph(' ');
}

void ScreenModel::beep() { ++bells_; }

std::string ScreenModel::rowText(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) {
    char32_t ch = cell(row, c).ch;
    if (ch == kWideRightHalf) continue;
    int byte = unicodeToCp437(ch);
    text[c - 1] = static_cast<char>(byte < 0 ? '?' : byte);
  }
  return text;
}

std::string ScreenModel::rowCharacters(int row) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c)
    if (cell(row, c).ch != kWideRightHalf) appendUtf8(text, cell(row, c).ch);
  return text;
}

}  // namespace qcar
