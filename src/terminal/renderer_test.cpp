// Tests of the renderer: frames replayed on a terminal of the tests' own, in both profiles.
#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_terminal.h"

namespace qcar {
namespace {

using testing::count;
using testing::TestTerminal;
using testing::withoutSequences;

// The terminal shows every cell of the frame's screen with its colours and the cursor where
// the screen has it, draws in the colours the frame said it left, and was sent nothing outside
// the profile.
void expectShows(const TestTerminal& t, const Frame& frame) {
  EXPECT_EQ(t.faults, std::vector<std::string>{});
  EXPECT_EQ(t.differencesFrom(frame.shown), std::vector<std::string>{});
}

// The terminal of this setup shows before, drawing in its colours (or in colours the frame
// does not know, for a frame drawn afresh), then gets frame: it must show after.
void expectFrameTakes(const testing::TerminalSetup& setup, const ScreenModel& before,
                      const Frame& frame, const ScreenModel& after, bool afresh = false) {
  TestTerminal terminal(setup.profile, setup.habit);
  terminal.play(renderFrame(nullptr, before, setup.profile).bytes);
  if (afresh)
    terminal.coloursUnknown();
  else
    terminal.drawIn(before.foreground(), before.background());
  terminal.play(frame.bytes);
  expectShows(terminal, frame);
  // What the frame says the terminal shows is the next screen, but for the colours it draws in.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      ASSERT_EQ(frame.shown.cell(r, c), after.cell(r, c)) << "cell " << r << "," << c;
  EXPECT_EQ(frame.shown.cursorRow(), after.cursorRow());
  EXPECT_EQ(frame.shown.cursorColumn(), after.cursorColumn());
}

constexpr TerminalProfile kProfiles[] = {kBbsProfile, kModernProfile};

std::string nameOf(const TerminalProfile& profile) {
  return std::string(profile.privateModes ? "modern" : "BBS") + ", " +
         std::to_string(profile.rows) + " rows";
}

using testing::withRows;

// One change of the model, made between two frames.
using Step = std::function<void(ScreenModel&)>;

// Plays the steps in turn on a terminal of every setup, each frame drawn from the one before,
// and after each step expects the terminal to show the model, then what check looks at too.
void playSteps(const std::vector<Step>& steps,
               const std::function<void(const testing::TerminalSetup& setup,
                                        const TestTerminal& terminal, const ScreenModel& model)>&
                   check) {
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    TestTerminal terminal(setup.profile, setup.habit);
    ScreenModel model;
    std::optional<ScreenModel> shown;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      steps[i](model);
      Frame frame = renderFrame(shown ? &*shown : nullptr, model, setup.profile);
      terminal.play(frame.bytes);
      expectShows(terminal, frame);
      check(setup, terminal, model);
      shown = frame.shown;
    }
  }
}

TEST(RenderFrame, ReplayedFramesShowTheModel) {
  const std::vector<Step> steps = {
      [](ScreenModel& m) { m.printLine("Hello, world"); },
      [](ScreenModel& m) {
        m.setColor(14, 1);
        m.printText("yellow on blue");
      },
      [](ScreenModel& m) {
        m.setColor(28, 4);
        m.locate(10, 75);
        m.printText("blinking");
      },
      [](ScreenModel& m) {
        m.setColor(7, 0);
        m.locate(18, 1);
        for (int b = 0; b < 256; ++b) m.putGlyph(cp437ToUnicode(static_cast<unsigned char>(b)));
      },
      [](ScreenModel& m) {
        m.locate(3, 80);
        m.putGlyph('Z');  // the cursor stays in column 80, past the end
      },
      [](ScreenModel& m) {
        for (int i = 0; i < 30; ++i) m.printLine("line " + std::to_string(i));
      },
      [](ScreenModel& m) {
        m.setColor(10, 1);
        m.clearScreen();
        m.printText("cleared");
        m.beep();
        m.beep();
      },
      [](ScreenModel&) {},
      [](ScreenModel& m) { m.setColor(15, 6); },
      [](ScreenModel& m) { m.locate(12, 40); },
      [](ScreenModel& m) {
        m.locate(25, 1);
        m.printText(std::string(80, '-'));
      },
  };
  playSteps(steps, [](const testing::TerminalSetup&, const TestTerminal& terminal,
                      const ScreenModel& model) {
    EXPECT_EQ(terminal.bells, static_cast<int>(model.bellCount()));
  });
}

// Screens made at random, each drawn from the one before: every frame comes out right on
// every terminal, whatever the renderer chose to send.
TEST(RenderFrame, RandomScreensComeOutRightOnEveryTerminal) {
  const std::string glyphs = std::string("  \xC4\xCD\xB3") + "abcXYZ 123" + '\x01' + '\x1b' +
                             '\x7f' + '\xFF' + '\x00' + '\x9b';
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    std::mt19937 random(20261224);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TestTerminal terminal(setup.profile, setup.habit);
    ScreenModel model;
    std::optional<ScreenModel> shown;
    for (int frame = 0; frame < 400; ++frame) {
      for (int step = pick(6); step >= 0; --step) {
        switch (pick(8)) {
          case 0: model.setColor(pick(32), pick(8)); break;
          case 1: model.locate(1 + pick(25), 1 + pick(80)); break;
          case 2: if (pick(4) == 0) model.clearScreen(); break;
          case 3: model.printLine(); break;
          case 4: model.tabTo(1 + pick(80)); break;
          default: {
            std::string text;
            for (int n = pick(pick(2) ? 12 : 90); n > 0; --n)
              text += glyphs[static_cast<std::size_t>(pick(static_cast<int>(glyphs.size())))];
            for (unsigned char ch : text) model.putGlyph(cp437ToUnicode(ch));
          }
        }
      }
      // Now and then the terminal is drawn afresh, as after the shell had it.
      bool afresh = !shown || pick(40) == 0;
      Frame drawn = renderFrame(afresh ? nullptr : &*shown, model, setup.profile, 0);
      if (afresh) terminal.coloursUnknown();
      terminal.play(drawn.bytes);
      std::vector<std::string> wrong = terminal.differencesFrom(drawn.shown);
      ASSERT_EQ(wrong, std::vector<std::string>{}) << "frame " << frame;
      ASSERT_EQ(terminal.faults, std::vector<std::string>{}) << "frame " << frame;
      shown = drawn.shown;
    }
  }
}

TEST(RenderFrame, FirstFrameClearsAndDrawsWhatTheEraseDidNotLeave) {
  ScreenModel model;
  model.printLine("top");
  model.setColor(7, 1);
  model.locate(24, 1);
  model.printText("  ");  // blanks on blue: not what the erase leaves
  for (const TerminalProfile& profile : kProfiles) {
    SCOPED_TRACE(nameOf(profile));
    Frame drawn = renderFrame(nullptr, model, profile);
    const std::string& frame = drawn.bytes;
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
    TestTerminal terminal(profile);
    terminal.play(frame);
    expectShows(terminal, drawn);
    // Blanks on black are the erase's: only "top" and the two blue blanks are drawn, and
    // nothing at all on row 25, which a terminal of 24 rows would draw over row 24.
    EXPECT_EQ(withoutSequences(frame).size(), 5u);
    EXPECT_EQ(frame.find("\x1b[25;"), std::string::npos);
  }
}

TEST(RenderFrame, UnchangedModelSendsNothing) {
  ScreenModel model;
  model.setColor(12, 2);
  model.printText("same");
  for (const TerminalProfile& profile : kProfiles) {
    EXPECT_EQ(renderFrame(&model, model, profile).bytes, "");
    ScreenModel rung = model;
    rung.beep();
    EXPECT_EQ(renderFrame(&model, rung, profile).bytes, "\a");
  }
}

TEST(RenderFrame, ChangedCellSendsOnlyItsPositionAndGlyph) {
  ScreenModel before;
  before.printLine("some text");
  ScreenModel after = before;
  after.locate(5, 10);
  after.printText("X");
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    Frame drawn = renderFrame(&before, after, setup.profile);
    const std::string& frame = drawn.bytes;
    EXPECT_EQ(frame, "\x1b[5;10HX");
    expectFrameTakes(setup, before, drawn, after);
  }
}

// An SGR sets only what changed; an attribute that must go off takes a reset, and then both
// colours. A normal colour after a bright one carries 22 in the modern profile, for the
// terminals that take 90-97 as bold.
TEST(RenderFrame, ColoursFollowTheProfile) {
  struct Row {
    int fromForeground, fromBackground;
    int foreground, background;
    TerminalProfile profile;
    std::string_view sgr;
  };
  const Row rows[] = {
      {7, 0, 14, 1, kBbsProfile, "\x1b[1;33;44m"},      // yellow on blue: bold is bright
      {7, 0, 14, 1, kModernProfile, "\x1b[93;44m"},     // bright has its own numbers
      {14, 1, 4, 6, kBbsProfile, "\x1b[0;31;43m"},      // bold must go: a reset
      {14, 1, 4, 6, kModernProfile, "\x1b[22;31;43m"},  // bright must go: 22
      {13, 0, 5, 0, kModernProfile, "\x1b[22;35m"},
      {9, 0, 11, 0, kBbsProfile, "\x1b[36m"},           // bold stays
      {9, 0, 11, 0, kModernProfile, "\x1b[96m"},
      {5, 0, 13, 0, kBbsProfile, "\x1b[1m"},            // the same colour, bright
      {5, 0, 13, 0, kModernProfile, "\x1b[95m"},
      {7, 0, 7, 1, kBbsProfile, "\x1b[44m"},            // the background alone
      {15, 0, 15, 1, kModernProfile, "\x1b[44m"},
      {8, 7, 1, 7, kBbsProfile, "\x1b[0;34;47m"},
      {7, 0, 28, 0, kBbsProfile, "\x1b[1;31;5m"},       // blinking bright red
      {7, 0, 28, 0, kModernProfile, "\x1b[91;5m"},
      {28, 0, 12, 0, kBbsProfile, "\x1b[0;1;31;40m"},   // blinking must go
      {21, 0, 5, 0, kModernProfile, "\x1b[0;35;40m"},
      {7, 0, 17, 5, kModernProfile, "\x1b[34;5;45m"},   // blinking blue on magenta
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(nameOf(r.profile) + " " + std::to_string(r.foreground) + "/" +
                 std::to_string(r.background));
    ScreenModel before;
    before.setColor(r.fromForeground, r.fromBackground);
    ScreenModel after = before;
    after.setColor(r.foreground, r.background);
    after.printText("A");
    EXPECT_EQ(renderFrame(&before, after, r.profile).bytes, std::string(r.sgr) + "A");
    // And every terminal draws it in the colours meant, the Linux console's habit included.
    for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
      if (setup.profile != r.profile) continue;
      SCOPED_TRACE(setup.name);
      expectFrameTakes(setup, before, renderFrame(&before, after, r.profile), after);
    }
  }
}

// Rows of UTF-8 text, wide characters among them, drawn and overwritten half by half: every
// terminal shows each cell right, a wide character in both its cells, and nothing after it on
// the row moves.
TEST(RenderFrame, WideCharactersTakeTwoCellsOnEveryTerminal) {
  const std::vector<Step> steps = {
      [](ScreenModel& m) { m.printLine("日本語 and 😀 emoji, café", Charset::Utf8); },
      [](ScreenModel& m) {
        m.setColor(14, 1);
        m.locate(2, 78);
        m.printText("x漢字", Charset::Utf8);  // the second one starts the next row
      },
      [](ScreenModel& m) {
        m.setColor(7, 0);
        m.locate(1, 2);
        m.printText("Z", Charset::Utf8);  // the right half of 日: its left half goes too
      },
      [](ScreenModel& m) {
        m.locate(1, 5);
        m.printText("Y", Charset::Utf8);  // the left half of 語
      },
      [](ScreenModel& m) {
        m.locate(5, 1);
        m.printText("ｗｉｄｅ ｔｅｘｔ " + std::string("—“quoted”…"), Charset::Utf8);
      },
      [](ScreenModel& m) {
        m.locate(5, 3);
        m.printText("中", Charset::Utf8);  // over a wide one's right and the next one's left
      },
      [](ScreenModel& m) { m.printLine(); },
  };
  playSteps(steps, [](const testing::TerminalSetup& setup, const TestTerminal&,
                      const ScreenModel& model) {
    // A second way to the same screen, from nothing.
    TestTerminal afresh(setup.profile, setup.habit);
    Frame whole = renderFrame(nullptr, model, setup.profile);
    afresh.play(whole.bytes);
    expectShows(afresh, whole);
  });
  ScreenModel m;
  m.printText("日本語 and", Charset::Utf8);
  EXPECT_EQ(m.cell(1, 1).ch, U'日');
  EXPECT_EQ(m.cell(1, 2).ch, kWideRightHalf);
  EXPECT_EQ(m.cell(1, 8).ch, U'a');
  EXPECT_EQ(m.cursorColumn(), 11);
  m.locate(1, 2);
  m.printText("Z");
  EXPECT_EQ(m.rowCharacters(1).substr(0, 5), " Z本");
  // The BBS profile sends one byte a cell: a stand-in and a blank for a wide character.
  ScreenModel wide;
  wide.printText("日a", Charset::Utf8);
  std::string sent = renderFrame(nullptr, wide, kBbsProfile).bytes;
  EXPECT_NE(sent.find("? a"), std::string::npos) << sent;
  EXPECT_NE(renderFrame(nullptr, wide, kModernProfile).bytes.find("日a"), std::string::npos);
}

// Cell bytes below 32 go out as glyphs or stand-ins; the only control bytes sent are the
// renderer's own moves (CR, LF) and the bell.
TEST(RenderFrame, ControlBytesNeverGoOutRaw) {
  ScreenModel model;
  for (int b = 0; b < 256; ++b) model.putGlyph(cp437ToUnicode(static_cast<unsigned char>(b)));
  model.beep();
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    const TerminalProfile& profile = setup.profile;
    ScreenModel blank;
    const ScreenModel* lasts[] = {nullptr, &blank};
    for (const ScreenModel* last : lasts) {
      Frame drawn = renderFrame(last, model, profile);
      const std::string& frame = drawn.bytes;
      TestTerminal terminal(profile, setup.habit);
      if (last) terminal.play(renderFrame(nullptr, *last, profile).bytes);
      terminal.play(frame);
      expectShows(terminal, drawn);
      std::string text = withoutSequences(frame);
      std::string raw;
      for (unsigned char b : text)
        if (b < 32 && b != '\a' && b != '\r' && b != '\n') raw += std::to_string(b) + " ";
      EXPECT_EQ(raw, "");
      EXPECT_EQ(count(text, "\a"), 1u);
      EXPECT_EQ(text.find('\x7f'), std::string::npos);
      if (profile.charset == Charset::Utf8) {
        EXPECT_NE(text.find("\xe2\x86\x90"), std::string::npos);  // ← for 27
        EXPECT_NE(text.find("\xe2\x98\xba"), std::string::npos);  // ☺ for 1
      } else {
        EXPECT_NE(text.find("\x80\x81\x82"), std::string::npos);  // CP437 letters go raw
        EXPECT_NE(text.find("\x9b"), std::string::npos);
      }
    }
  }
}

TEST(RenderFrame, BellsFollowTheDrawingOncePerBell) {
  ScreenModel before;
  ScreenModel after = before;
  after.printText("X");
  after.beep();
  after.beep();
  for (const TerminalProfile& profile : kProfiles) {
    std::string frame = renderFrame(&before, after, profile).bytes;
    EXPECT_EQ(count(frame, "\a"), 2u);
    EXPECT_EQ(frame.substr(frame.size() - 2), "\a\a");
    EXPECT_LT(frame.find('X'), frame.find('\a'));
    // The first frame rings what the model rang so far; a frame after it, only the new ones.
    ScreenModel third = after;
    third.beep();
    std::string first = renderFrame(nullptr, third, profile).bytes;
    EXPECT_EQ(count(first, "\a"), 3u);
    EXPECT_EQ(first.substr(first.size() - 3), "\a\a\a");
    EXPECT_EQ(count(renderFrame(&third, third, profile).bytes, "\a"), 0u);
  }
}

// After a frame the terminal's cursor stands where the model's does, past the end of a row
// included. Colours are sent for what is drawn: the model's colours for what it will print
// next go out with that, and the restore's SGR 0 follows the last glyph with nothing between.
TEST(RenderFrame, CursorEndsAtTheModelsCursorColoursWithWhatIsDrawn) {
  ScreenModel before;
  ScreenModel after = before;
  after.locate(7, 79);
  after.setColor(14, 0);
  after.printText("ab");  // past the end of row 7: shown in column 80
  after.setColor(11, 5);
  ScreenModel third = after;
  third.locate(1, 5);
  ScreenModel fourth = third;
  fourth.printText("c");
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    TestTerminal terminal(setup.profile, setup.habit);
    Frame first = renderFrame(nullptr, before, setup.profile);
    terminal.play(first.bytes);
    Frame second = renderFrame(&first.shown, after, setup.profile);
    terminal.play(second.bytes);
    expectShows(terminal, second);
    // Nothing after the last glyph but the move to the model's cursor: no SGR.
    std::string tail = second.bytes.substr(second.bytes.rfind('b') + 1);
    EXPECT_EQ(tail.find('m'), std::string::npos) << ::testing::PrintToString(tail);
    EXPECT_EQ(second.shown.foreground(), 14);
    Frame moved = renderFrame(&second.shown, third, setup.profile);
    terminal.play(moved.bytes);
    expectShows(terminal, moved);
    EXPECT_EQ(moved.bytes, "\x1b[1;5H");
    Frame typed = renderFrame(&moved.shown, fourth, setup.profile);
    terminal.play(typed.bytes);
    expectShows(terminal, typed);
    EXPECT_EQ(terminal.at(1, 5).foreground, 11);
    EXPECT_EQ(terminal.at(1, 5).background, 5);
  }
}

// A blank looks the same whatever its foreground: a screen cleared in another colour, with
// the same text on it, sends no cell at all.
TEST(RenderFrame, BlanksCompareByTheirBackgroundAlone) {
  ScreenModel before;
  before.printText("hello");
  ScreenModel after;
  after.setColor(12, 0);
  after.clearScreen();
  after.setColor(7, 0);
  after.printText("hello");
  for (const TerminalProfile& profile : kProfiles) {
    SCOPED_TRACE(nameOf(profile));
    EXPECT_EQ(renderFrame(&before, after, profile).bytes, "");
  }
}

// The cheapest way from cell to cell: blanks between words are written, a long gap is
// jumped, the next row is reached by CR LF, and a row's old tail goes in one erase.
TEST(RenderFrame, TakesTheCheapestWayFromCellToCell) {
  ScreenModel before;
  before.locate(4, 1);
  before.printText(std::string(70, 'o'));
  ScreenModel after;
  after.printLine("one two  three");
  after.printText("second row");
  after.locate(2, 70);
  after.printText("far");
  after.locate(4, 1);
  after.printText("short");
  after.locate(1, 1);
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    Frame drawn = renderFrame(&before, after, setup.profile);
    const std::string& frame = drawn.bytes;
    EXPECT_NE(frame.find("one two  three\r\nsecond row\x1b[59Cfar"), std::string::npos)
        << ::testing::PrintToString(frame);
    // Row 4: five letters over the old ones, the rest erased in one.
    EXPECT_NE(frame.find("short\x1b[K"), std::string::npos) << ::testing::PrintToString(frame);
    EXPECT_EQ(count(frame, "\x1b["), 5u) << ::testing::PrintToString(frame);
    expectFrameTakes(setup, before, drawn, after);
  }
}

// A blank looks the same in any foreground: blanks between words that were printed in other
// colours are written through in the pen's, not jumped over.
TEST(RenderFrame, BlanksInOtherColoursAreWrittenThrough) {
  ScreenModel after;
  after.printText("one");
  after.setColor(14, 0);
  after.printText(" ");
  after.setColor(3, 0);
  after.printText("  ");
  after.setColor(7, 0);
  after.printText("two");
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    ScreenModel before;
    Frame drawn = renderFrame(&before, after, setup.profile);
    EXPECT_EQ(drawn.bytes, "one   two") << ::testing::PrintToString(drawn.bytes);
    expectFrameTakes(setup, before, drawn, after);
  }
}

// The last row is never reached by a line feed, the cheapest way there from row 24 as it is:
// a terminal of 24 rows would scroll.
TEST(RenderFrame, NoLineFeedGoesIntoRow25) {
  ScreenModel before;
  ScreenModel after;
  after.locate(24, 1);
  after.printText("row 24");
  after.locate(25, 1);
  after.printText("row 25");
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    const ScreenModel* starts[] = {nullptr, &before};
    for (const ScreenModel* shown : starts) {
      Frame drawn = renderFrame(shown, after, setup.profile);
      EXPECT_EQ(count(drawn.bytes, "\n"), 0u) << ::testing::PrintToString(drawn.bytes);
      expectFrameTakes(setup, before, drawn, after, !shown);
    }
  }
}

// A page that scrolls by a row: the modern profile sends it as a scroll of rows 1-24 in a
// region, reset before the frame ends, and the new row; the BBS profile, which sets no region,
// draws what moved.
TEST(RenderFrame, ModernProfileSendsAScrollAsAScroll) {
  ScreenModel page;
  page.setColor(13, 0);
  for (int r = 1; r <= 24; ++r) {
    page.locate(r, 1);
    page.printText(std::to_string(r) + ": a tagline on its own row");
  }
  page.setColor(15, 1);
  page.locate(25, 1);
  page.printText("the last row stays where it is");
  page.setColor(13, 0);
  page.locate(24, 30);
  for (int rows : {1, 2, 5}) {
    SCOPED_TRACE(rows);
    ScreenModel scrolled = page;
    for (int k = 1; k <= rows; ++k) scrolled.printLine(k == 1 ? "" : "new row " + std::to_string(k));
    scrolled.printText("the last new row");
    for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
      SCOPED_TRACE(setup.name);
      Frame first = renderFrame(nullptr, page, setup.profile);
      Frame drawn = renderFrame(&first.shown, scrolled, setup.profile);
      TestTerminal terminal(setup.profile, setup.habit);
      terminal.play(first.bytes);
      terminal.play(drawn.bytes);
      expectShows(terminal, drawn);
      EXPECT_EQ(terminal.scrolls, 0);
      std::size_t redraw = renderFrame(nullptr, scrolled, setup.profile).bytes.size();
      if (setup.profile.privateModes) {
        EXPECT_EQ(terminal.regionScrolls, rows);
        EXPECT_NE(drawn.bytes.find("\x1b[1;24r"), std::string::npos);
        EXPECT_LE(drawn.bytes.size() * 100, redraw * (rows == 1 ? 15 : 40))
            << ::testing::PrintToString(drawn.bytes);
      } else {
        EXPECT_EQ(drawn.bytes.find("\x1b[1;24r"), std::string::npos);
      }
      // No region is left set: the next frame and the restore rely on none.
      EXPECT_EQ(count(drawn.bytes, "\x1b[1;24r"), count(drawn.bytes, "\x1b[r"));
    }
  }
}

// A screen that mostly empties is cheaper erased whole than cell by cell.
TEST(RenderFrame, AScreenThatEmptiesIsErasedWhole) {
  ScreenModel before;
  for (int r = 1; r <= 24; ++r) before.printLine(std::string(60, 'x'));
  ScreenModel after = before;
  after.setColor(15, 0);
  after.clearScreen();
  after.locate(3, 1);
  after.printText("one line");
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    Frame drawn = renderFrame(&before, after, setup.profile);
    EXPECT_NE(drawn.bytes.find("\x1b[2J"), std::string::npos);
    EXPECT_LT(drawn.bytes.size(), 40u) << ::testing::PrintToString(drawn.bytes);
    expectFrameTakes(setup, before, drawn, after);
  }
}

// The modern profile turns autowrap off in its first frame only (the restore alone turns it
// on again, and a redraw after it is a first frame), and hides the cursor only over a frame
// long enough for a slow link to show it wandering.
TEST(RenderFrame, ModernProfileSendsItsModesOnlyWhereTheyPay) {
  ScreenModel page;
  for (int r = 1; r <= 20; ++r) page.printLine(std::to_string(r) + ": a tagline of the page");
  ScreenModel typed = page;
  typed.printText("x");
  Frame first = renderFrame(nullptr, page, kModernProfile);
  EXPECT_EQ(first.bytes.substr(0, 11), "\x1b[?7l\x1b[?25l");
  EXPECT_EQ(first.bytes.substr(first.bytes.size() - 6), "\x1b[?25h");
  EXPECT_EQ(renderFrame(&first.shown, typed, kModernProfile).bytes, "x");
  ScreenModel small;
  small.printText("small");
  EXPECT_EQ(count(renderFrame(nullptr, small, kModernProfile).bytes, "\x1b[?"), 1u);
}

// ANSI.SYS and many BBS terminals wrap as soon as column 80 is written: on row 25 that
// scrolls the whole screen. The BBS profile never writes there: a blank is erased instead, and
// a glyph cannot be shown.
TEST(RenderFrame, BbsProfileNeverWritesTheLastCell) {
  ScreenModel before;
  before.printLine("top row");
  for (std::string_view text : {"ten cells ", "ten glyphs"}) {
    ScreenModel after = before;
    after.setColor(12, 0);
    after.clearScreen();  // blanks in another foreground: they look the same
    after.setColor(14, 3);
    after.locate(25, 71);
    after.printText(text);
    after.locate(24, 80);
    after.printText("x");
    for (bool afresh : {false, true}) {
      SCOPED_TRACE(std::string(text) + (afresh ? ", afresh" : ""));
      TestTerminal terminal(kBbsProfile, TestTerminal::Habit::WrapsAtOnce);
      Frame first = renderFrame(nullptr, before, kBbsProfile);
      terminal.play(first.bytes);
      Frame drawn = renderFrame(afresh ? nullptr : &first.shown, after, kBbsProfile);
      if (afresh) terminal.coloursUnknown();
      terminal.play(drawn.bytes);
      expectShows(terminal, drawn);
      EXPECT_EQ(terminal.scrolls, 0);
      EXPECT_EQ(terminal.at(25, 79).glyph, static_cast<char32_t>(text[8]));
      EXPECT_EQ(terminal.at(25, 80).glyph, U' ');
    }
  }
}

// A BBS may cut off the last bytes a program sends when it ends: the BBS profile's frames
// change no mode, so the terminal is right even without the restore.
TEST(RenderFrame, BbsProfileLeavesNothingToRestore) {
  ScreenModel model;
  model.setColor(11, 1);
  model.printText("a frame");
  ScreenModel next = model;
  next.locate(24, 1);
  next.printText(std::string(80, '='));
  TestTerminal terminal(kBbsProfile);
  Frame first = renderFrame(nullptr, model, kBbsProfile);
  std::string frames = first.bytes + renderFrame(&first.shown, next, kBbsProfile).bytes;
  terminal.play(frames);
  EXPECT_TRUE(terminal.autowrap);
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_EQ(frames.find("\x1b[?"), std::string::npos);
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
}

// The way out: the modes the frames changed undone, no more; the cursor to column 1 of the row
// under the lowest row that shows anything, the cheapest way; SGR 0 last, or before the line
// feed that scrolls where that row is the terminal's last.
TEST(RestoreBytes, UndoesWhatTheFramesChangedAndPutsTheCursorUnderTheScreen) {
  struct Row {
    const char* what;
    TerminalProfile profile;
    HandBack at;
    std::string_view bytes;
  };
  const Row rows[] = {
      {"nothing drawn", kModernProfile, {}, ""},
      {"nothing drawn", kBbsProfile, {}, ""},
      {"right under the cursor's row", kModernProfile, {true, false, 23, 59, 23},
       "\r\n\x1b[?7h\x1b[0m"},
      {"right under the cursor's row", kBbsProfile, {true, false, 23, 59, 23}, "\r\n\x1b[0m"},
      {"two rows down", kBbsProfile, {true, false, 22, 1, 23}, "\n\n\x1b[0m"},
      {"far down", kBbsProfile, {true, false, 2, 1, 18}, "\x1b[19H\x1b[0m"},
      {"up", kBbsProfile, {true, false, 20, 5, 9}, "\x1b[10H\x1b[0m"},
      {"one up", kBbsProfile, {true, false, 12, 1, 10}, "\x1b[A\x1b[0m"},
      {"the cursor's row", kBbsProfile, {true, false, 8, 40, 7}, "\r\x1b[0m"},
      {"already there", kBbsProfile, {true, false, 8, 1, 7}, "\x1b[0m"},
      {"an empty screen", kBbsProfile, {true, false, 12, 1, 0}, "\x1b[H\x1b[0m"},
      // Row 25 is never reached by a line feed, which would scroll a terminal of 24 rows.
      {"row 25", kBbsProfile, {true, false, 22, 1, 24}, "\x1b[3B\x1b[0m"},
      {"row 25", kModernProfile, {true, false, 24, 70, 24}, "\r\x1b[B\x1b[?7h\x1b[0m"},
      {"row 25", kBbsProfile, {true, false, 2, 1, 24}, "\x1b[25H\x1b[0m"},
      // With text on row 25 the whole screen goes up a row, and the cursor is under it; the
      // colours are reset first, so that the row that comes in has the terminal's own.
      {"under row 25", kBbsProfile, {true, false, 25, 9, 25}, "\r\x1b[0m\n"},
      {"under row 25", kModernProfile, {true, false, 3, 1, 25}, "\x1b[25H\x1b[0m\n\x1b[?7h"},
      // A terminal of 24 rows: row 24 is its last, and row 25 is not shown.
      {"under row 24", withRows(kBbsProfile, 24), {true, false, 22, 1, 24}, "\n\n\x1b[0m\n"},
      {"under row 24", withRows(kModernProfile, 24), {true, false, 24, 3, 24},
       "\r\x1b[0m\n\x1b[?7h"},
      {"under row 25", withRows(kBbsProfile, 24), {true, false, 3, 1, 25}, "\x1b[24H\x1b[0m\n"},
      {"under row 23", withRows(kModernProfile, 24), {true, false, 5, 1, 23},
       "\x1b[24H\x1b[?7h\x1b[0m"},
      {"a frame cut short", withRows(kModernProfile, 24), {true, true, 23, 59, 24},
       "\x1b[r\x1b[?25h\x1b[24H\x1b[0m\n\x1b[?7h"},
      // A taller terminal has room under row 25.
      {"under row 25", withRows(kBbsProfile, 50), {true, false, 3, 1, 25}, "\x1b[26H\x1b[0m"},
      // A frame cut short: the cursor anywhere, and in the modern profile perhaps hidden in a
      // scroll region.
      {"a frame cut short", kBbsProfile, {true, true, 23, 59, 23}, "\x1b[24H\x1b[0m"},
      {"a frame cut short", kModernProfile, {true, true, 23, 59, 23},
       "\x1b[r\x1b[?25h\x1b[24H\x1b[?7h\x1b[0m"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.what) + ", " + nameOf(r.profile));
    char buf[kRestoreRoom];
    EXPECT_EQ(std::string_view(buf, restoreBytes(buf, r.profile, r.at)), r.bytes);
  }
}

}  // namespace
}  // namespace qcar
