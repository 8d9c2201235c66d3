// Tests of the console: the line editor of prompts and fields, and when the screen is shown.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"
#include "support/outcomes.h"
#include "support/scripted_console.h"
#include "system/run_error.h"

namespace qcar {
namespace {

using testing::endStatusOf;
using testing::rowOf;
using testing::ScriptedConsole;
using testing::typed;

// The keys leave "he" after the two Backspaces, then "llo" makes "hello". The extended key starts
// with a NUL and is skipped, and the bytes below 32 type nothing, so only "!" is added before
// Enter.
TEST(ReadKeyboardLine, EchoesEditsAndEndsTheLine) {
  ScriptedConsole c;
  c.keys().add(typed("helo\b\bllo"));
  c.keys().add(extendedKey(Scan::Left));  // Left does nothing here
  c.keys().add(typed("\x01\t!\r"));
  c.screen().setColor(14, 0);
  EXPECT_EQ(readKeyboardLine("Say: "), "hello!");
  EXPECT_EQ(rowOf(c.screen(), 1), "Say: hello!");
  // The prompt fills columns 1 to 5, so column 6 holds the first typed letter: the echo takes the
  // colour in force.
  EXPECT_EQ(c.screen().cell(1, 6).foreground, 14);
  EXPECT_EQ(c.screen().cursorRow(), 2);
  EXPECT_EQ(c.screen().cursorColumn(), 1);
}

// The prompt and 78 letters fill the 80 columns of row 1, so "b" and "c" land on row 2. Three
// Backspaces rub out both and the last "a" in column 80, where "X" then goes; this needs the place
// kept for each echoed character.
TEST(ReadKeyboardLine, BackspaceRubsOutAcrossAWrappedRow) {
  ScriptedConsole c;
  c.keys().add(typed(std::string(78, 'a') + "bc\b\b\bX\r"));
  EXPECT_EQ(readKeyboardLine("> "), std::string(77, 'a') + "X");
  EXPECT_EQ(rowOf(c.screen(), 1), "> " + std::string(77, 'a') + "X");
  EXPECT_EQ(rowOf(c.screen(), 2), "");
}

// Letters past the limit are dropped without ending the line, so Enter still works after 45 of
// them.
TEST(ReadKeyboardLine, HoldsAtMost255Characters) {
  ScriptedConsole c;
  c.keys().add(typed(std::string(300, 'z') + "\r"));
  EXPECT_EQ(readKeyboardLine(""), std::string(255, 'z'));
}

TEST(ReadKeyboardLine, TheEndOfInputTakesTheTextTypedSoFar) {
  ScriptedConsole c;
  c.keys().add(typed("half a quip"));
  EXPECT_EQ(readKeyboardLine(""), "half a quip");
  // With nothing typed the caller is gone and the program ends.
  EXPECT_EQ(endStatusOf([] { readKeyboardLine(""); }), 0);
}

// Blanks around a bare field go, while quotes keep blanks and commas inside them. A quote left
// open runs to the end of the answer.
TEST(AskField, TakesOneField) {
  const struct {
    const char* typed;
    const char* field;
  } cases[] = {
      {"  name.tag  ", "name.tag"},
      {"\"  quoted, with comma \"", "  quoted, with comma "},
      {"\"unclosed", "unclosed"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& k : cases) {
    ScriptedConsole c;
    c.keys().add(typed(std::string(k.typed) + "\r"));
    EXPECT_EQ(askField("? "), k.field) << k.typed;
  }
}

// The comma in the first answer and the text behind the closing quote in the second both count as
// a second field, even though that text follows no comma.
TEST(AskField, ASecondFieldAsksAgain) {
  ScriptedConsole c;
  c.keys().add(typed("a,b\r\"x\" y\rgood\r"));
  EXPECT_EQ(askField("File: "), "good");
  EXPECT_EQ(rowOf(c.screen(), 1), "File: a,b");
  EXPECT_EQ(rowOf(c.screen(), 2), "Redo from start");
  EXPECT_EQ(rowOf(c.screen(), 3), "File: \"x\" y");
  EXPECT_EQ(rowOf(c.screen(), 4), "Redo from start");
  EXPECT_EQ(rowOf(c.screen(), 5), "File: good");
}

TEST(Console, BellIsShownInOrderWithTheDrawing) {
  ScriptedConsole c;
  printText("a");
  // Taken after plain text, which does not show the screen by itself; each of the two bells then
  // adds exactly one showing.
  int before = c.display().shown;
  beep();
  EXPECT_EQ(c.display().shown, before + 1);
  printText("ring\a");
  EXPECT_EQ(c.display().shown, before + 2);
  EXPECT_EQ(c.screen().bellCount(), 2u);
}

TEST(Console, WaitingForAKeyShowsTheScreenFirst) {
  ScriptedConsole c;
  c.keys().add("x");
  EXPECT_EQ(waitKey(), "x");
  EXPECT_EQ(c.display().shown, 1);
  // The script has run out of keys, which counts as the caller being gone.
  EXPECT_EQ(endStatusOf([] { waitKey(); }), 0);
}

}  // namespace
}  // namespace qcar
