// Tests of the screen model: the DOS rules of printing, wrapping, scrolling, colours and tabs.
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/outcomes.h"
#include "support/scripted_console.h"
#include "system/run_error.h"
#include "text/cp437.h"

namespace qcar {
namespace {

using testing::rowOf;

// The wrap is held back in pastEnd_: the 80th glyph sets the flag and leaves column_ at 80, and
// the next glyph spends it by calling lineEnd before it writes.
TEST(ScreenModel, Column80WrapsOnlyWhenTheNextCharacterComes) {
  ScreenModel s;
  s.printText(std::string(80, 'x'));
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 80);
  EXPECT_TRUE(s.pastEnd());
  // An empty text leaves the wrap pending: the cursor counts as column 81, and 81 - 1 + 0 = 80 is
  // not over 80.
  s.printText("");
  EXPECT_EQ(s.cursorRow(), 1);
  s.putGlyph('y');
  EXPECT_EQ(s.cell(2, 1).ch, 'y');
  EXPECT_EQ(s.cursorColumn(), 2);
}

// The line end clears the pending wrap as it moves down, so a full row costs one row, not two.
TEST(ScreenModel, A80CharacterRuleWithLineEndLeavesNoBlankRow) {
  ScreenModel s;
  s.printLine(std::string(80, '='));
  s.printLine("next");
  EXPECT_EQ(rowOf(s, 2), "next");
}

TEST(ScreenModel, TextThatDoesNotFitStartsOnTheNextRow) {
  ScreenModel s;
  s.printText("5: ");
  // "5: " leaves the cursor in column 4, and 3 + 78 = 81 is over 80, so the line end comes before
  // the first glyph.
  s.printLine(std::string(78, 'a'));
  EXPECT_EQ(rowOf(s, 1), "5:");
  EXPECT_EQ(rowOf(s, 2), std::string(78, 'a'));
  EXPECT_EQ(s.cursorRow(), 3);

  // At column 1 a long text wraps in place instead.
  ScreenModel t;
  t.printText(std::string(85, 'b'));
  EXPECT_EQ(rowOf(t, 1), std::string(80, 'b'));
  EXPECT_EQ(rowOf(t, 2), std::string(5, 'b'));

  // Exactly filling the row still fits.
  ScreenModel u;
  // 3 columns used and 77 to come make exactly 80, which the check lets through.
  u.printText("7: ");
  u.printText(std::string(77, 'c'));
  EXPECT_EQ(u.rowText(1), "7: " + std::string(77, 'c'));
}

TEST(ScreenModel, ControlBytesInsideText) {
  ScreenModel s;
  // CR and LF end a row each, so the pair moves down two rows and leaves row 2 blank.
  s.printText("one\r\ntwo\rthree\a");
  EXPECT_EQ(rowOf(s, 1), "one");
  EXPECT_EQ(rowOf(s, 2), "");
  EXPECT_EQ(rowOf(s, 3), "two");
  EXPECT_EQ(rowOf(s, 4), "three");
  EXPECT_EQ(s.bellCount(), 1u);
  // Every other control byte is a glyph.
  s.printText("\x1b\x01\x09");
  // "three" fills columns 1 to 5, so the glyphs start in column 6. Byte 9 takes one cell like the
  // others; it is no tab stop here.
  EXPECT_EQ(s.cell(4, 6).ch, cp437ToUnicode(0x1b));
  EXPECT_EQ(s.cell(4, 7).ch, cp437ToUnicode(0x01));
  EXPECT_EQ(s.cell(4, 8).ch, cp437ToUnicode(0x09));
}

TEST(ScreenModel, ShorterTextLeavesTheOlderTailVisible) {
  ScreenModel s;
  s.printText("[Reading Configuration File...]");
  // Only the column changes. The 18 characters printed next overwrite 18 cells, and the line end
  // erases nothing, so the rest of the older text stays from "tion" on.
  s.locate(std::nullopt, 1);
  s.printLine("No taglines found!");
  EXPECT_EQ(rowOf(s, 1), "No taglines found!tion File...]");
}

TEST(ScreenModel, ScrollingMovesRows1To24AndLeavesRow25) {
  ScreenModel s;
  s.locate(25, 1);
  s.printText("status");
  s.locate(1, 1);
  for (int i = 1; i <= 24; ++i) s.printLine("line " + std::to_string(i));
  EXPECT_EQ(rowOf(s, 1), "line 2");
  EXPECT_EQ(rowOf(s, 23), "line 24");
  EXPECT_EQ(rowOf(s, 24), "");
  EXPECT_EQ(rowOf(s, 25), "status");
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.scrollCount(), 1u);

  // A line end on row 25 scrolls the rows above and lands on row 24.
  s.locate(25, 7);
  s.lineEnd();
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(rowOf(s, 25), "status");
  EXPECT_EQ(rowOf(s, 1), "line 3");
}

TEST(ScreenModel, ScrolledInRowTakesTheCurrentBackground) {
  ScreenModel s;
  // The colour alone repaints no cell; the line end from row 24 is what blanks a row in it.
  s.setColor(15, 1);
  s.locate(24, 1);
  s.lineEnd();
  EXPECT_EQ(s.cell(24, 40).background, 1);
}

// A row's stamp says whether it may have changed: every way of writing a cell gives the row a
// new one, a scroll takes each row's stamp with it, and a copy keeps them all.
TEST(ScreenModel, RowStampsFollowWhatStandsInTheRows) {
  struct Row {
    const char* what;
    void (*change)(ScreenModel&);
    // In ascending order, as the loop below collects them.
    std::vector<int> changedRows;
  };
  const Row rows[] = {
      {"a glyph",
       [](ScreenModel& s) {
         s.locate(3, 5);
         s.putGlyph('x');
       },
       {3}},
      {"a text over two rows",
       [](ScreenModel& s) {
         // Column 1 matters: from further right the text would first move to row 5 and change rows
         // 5 and 6.
         s.locate(4, 1);
         s.printText(std::string(85, 'x'));
       },
       {4, 5}},
      {"a rubout", [](ScreenModel& s) { s.setCell(7, 1, ' '); }, {7}},
      {"blanks to a tab stop",
       [](ScreenModel& s) {
         s.locate(9, 1);
         s.tabTo(20);
       },
       {9}},
      {"moves, colours and bells",
       [](ScreenModel& s) {
         s.locate(12, 1);
         s.setColor(14, 1);
         s.beep();
       },
       {}},
      {"a line end that scrolls",
       [](ScreenModel& s) {
         // Rows 1 to 23 take the stamp of the row below and row 24 gets a new one; row 25 does not
         // scroll.
         s.locate(24, 1);
         s.lineEnd();
       },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"a clear", [](ScreenModel& s) { s.clearScreen(); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ScreenModel before;
    // Each row needs a write of its own: untouched rows all have stamp 0, and a scroll that moves
    // a 0 onto a 0 would not show.
    for (int row = 1; row <= 25; ++row) {
      before.locate(row, 1);
      before.printText("row " + std::to_string(row));
    }
    ScreenModel after = before;
    r.change(after);
    std::vector<int> changed;
    for (int row = 1; row <= 25; ++row)
      if (after.rowStamp(row) != before.rowStamp(row)) changed.push_back(row);
    EXPECT_EQ(changed, r.changedRows);
  }
  // Scrolled up, a row keeps its stamp in its new place; the new row has a stamp of its own.
  ScreenModel before;
  before.printLine("first");
  before.printText("second");
  ScreenModel scrolled = before;
  scrolled.locate(24, 1);
  scrolled.lineEnd();
  EXPECT_EQ(scrolled.rowStamp(1), before.rowStamp(2));
  // Neither row was ever written, so both stamps are the 0 of a new screen.
  EXPECT_EQ(scrolled.rowStamp(23), before.rowStamp(24));
  for (int row = 1; row <= 24; ++row) EXPECT_NE(scrolled.rowStamp(24), before.rowStamp(row));
  EXPECT_EQ(scrolled.rowStamp(25), before.rowStamp(25));
}

TEST(ScreenModel, LocateAndSetColorKeepOmittedValues) {
  ScreenModel s;
  s.locate(10, 20);
  s.locate(std::nullopt, 1);
  EXPECT_EQ(s.cursorRow(), 10);
  EXPECT_EQ(s.cursorColumn(), 1);
  s.locate(3, std::nullopt);
  EXPECT_EQ(s.cursorRow(), 3);
  EXPECT_EQ(s.cursorColumn(), 1);

  s.setColor(14, 1);
  s.setColor(std::nullopt, 0);
  EXPECT_EQ(s.foreground(), 14);
  EXPECT_EQ(s.background(), 0);
  s.setColor(28, std::nullopt);
  EXPECT_EQ(s.foreground(), 28);
  EXPECT_EQ(s.background(), 0);
}

TEST(ScreenModel, OutOfRangePositionOrColourIsError5) {
  struct Case {
    std::optional<int> row, column, foreground, background;
  };
  const Case cases[] = {
      {0, 1, {}, {}}, {26, 1, {}, {}}, {1, 0, {}, {}}, {1, 81, {}, {}},
      {{}, {}, -1, {}}, {{}, {}, 32, {}}, {{}, {}, {}, 8}, {{}, {}, {}, -1},
  };
  for (const Case& c : cases) {
    ScreenModel s;
    EXPECT_EQ(testing::errorOf([&] {
                // An empty optional means the case is not about that value; each case has just one
                // value out of range.
                if (c.row || c.column) s.locate(c.row, c.column);
                if (c.foreground || c.background) s.setColor(c.foreground, c.background);
              }),
              5);
  }
}

TEST(ScreenModel, ClearScreenBlanksInTheBackgroundAndHomes) {
  ScreenModel s;
  s.printText("text");
  s.setColor(7, 4);
  s.clearScreen();
  EXPECT_EQ(rowOf(s, 1), "");
  // The last cell shows that a clear reaches row 25, which scrolling leaves alone.
  EXPECT_EQ(s.cell(25, 80).background, 4);
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 1);
}

TEST(ScreenModel, TabTo) {
  ScreenModel s;
  // Stops at or below 1 return at once, with no blank and no line end.
  s.tabTo(1);
  s.tabTo(0);
  EXPECT_EQ(s.cursorColumn(), 1);
  s.tabTo(30);
  EXPECT_EQ(s.cursorColumn(), 30);
  EXPECT_EQ(s.cursorRow(), 1);
  s.printText("abc");
  // "abc" left the cursor in column 33, so a line end comes first and then 29 blanks lead up to
  // column 30.
  s.tabTo(30);  // already past it: the next row
  EXPECT_EQ(s.cursorRow(), 2);
  EXPECT_EQ(s.cursorColumn(), 30);
  s.tabTo(30);  // standing on it: nothing
  EXPECT_EQ(s.cursorRow(), 2);
  EXPECT_EQ(s.cursorColumn(), 30);
}

}  // namespace
}  // namespace qcar
