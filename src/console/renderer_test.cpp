// Tests of the renderer: frames replayed on a terminal of the tests' own, in both profiles.
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_terminal.h"

namespace qcar {
namespace {

using testing::count;
using testing::TestTerminal;
using testing::withoutSequences;

// The terminal shows every cell of the model with its colours, and the cursor and colours the
// model has, and was sent nothing outside the profile.
void expectShows(const TestTerminal& t, const ScreenModel& m) {
  EXPECT_EQ(t.faults, std::vector<std::string>{});
  EXPECT_EQ(t.differencesFrom(m), std::vector<std::string>{});
}

constexpr TerminalProfile kProfiles[] = {kBbsProfile, kModernProfile};

std::string nameOf(const TerminalProfile& profile) {
  return profile == kBbsProfile ? "BBS" : "modern";
}

TEST(RenderFrame, ReplayedFramesShowTheModel) {
  const std::vector<std::function<void(ScreenModel&)>> steps = {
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
        for (int b = 0; b < 256; ++b) m.putGlyph(static_cast<unsigned char>(b));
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
  for (const testing::TerminalSetup& setup : testing::kTerminalSetups) {
    SCOPED_TRACE(setup.name);
    const TerminalProfile& profile = setup.profile;
    TestTerminal terminal(profile, setup.habit);
    ScreenModel model;
    std::optional<ScreenModel> last;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      steps[i](model);
      terminal.play(renderFrame(last ? &*last : nullptr, model, profile));
      expectShows(terminal, model);
      EXPECT_EQ(terminal.bells, static_cast<int>(model.bellCount()));
      last = model;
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
    std::string frame = renderFrame(nullptr, model, profile);
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
    TestTerminal terminal(profile);
    terminal.play(frame);
    expectShows(terminal, model);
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
    EXPECT_EQ(renderFrame(&model, model, profile), "");
    ScreenModel rung = model;
    rung.beep();
    EXPECT_EQ(renderFrame(&model, rung, profile), "\a");
  }
}

TEST(RenderFrame, ChangedCellSendsOnlyItsPositionAndGlyph) {
  ScreenModel before;
  before.printLine("some text");
  ScreenModel after = before;
  after.locate(5, 10);
  after.printText("X");
  for (const TerminalProfile& profile : kProfiles) {
    SCOPED_TRACE(nameOf(profile));
    std::string frame = renderFrame(&before, after, profile);
    EXPECT_NE(frame.find("\x1b[5;10HX"), std::string::npos) << ::testing::PrintToString(frame);
    EXPECT_EQ(withoutSequences(frame), "X");
    EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);
    TestTerminal terminal(profile);
    terminal.play(renderFrame(nullptr, before, profile));
    terminal.play(frame);
    expectShows(terminal, after);
  }
}

TEST(RenderFrame, ColoursFollowTheProfile) {
  struct Row {
    int foreground;
    int background;
    TerminalProfile profile;
    std::string_view sgr;
  };
  const Row rows[] = {
      {14, 1, kBbsProfile, "\x1b[0;1;33;44m"},    // yellow on blue
      {14, 1, kModernProfile, "\x1b[0;22;93;44m"},
      {4, 6, kBbsProfile, "\x1b[0;31;43m"},       // red on brown
      {3, 4, kModernProfile, "\x1b[0;36;41m"},        // cyan on red
      {8, 7, kBbsProfile, "\x1b[0;1;30;47m"},     // dark grey on grey
      {28, 0, kBbsProfile, "\x1b[0;1;31;5;40m"},  // blinking bright red
      {28, 0, kModernProfile, "\x1b[0;22;91;5;40m"},
      {17, 5, kModernProfile, "\x1b[0;34;5;45m"},     // blinking blue on magenta
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(nameOf(r.profile) + " " + std::to_string(r.foreground) + "/" +
                 std::to_string(r.background));
    ScreenModel before;
    ScreenModel after;
    after.setColor(r.foreground, r.background);
    after.printText("A");
    std::string frame = renderFrame(&before, after, r.profile);
    EXPECT_NE(frame.find(std::string(r.sgr) + "A"), std::string::npos)
        << ::testing::PrintToString(frame);
  }
}

TEST(RenderFrame, ControlBytesNeverGoOutRaw) {
  ScreenModel model;
  for (int b = 0; b < 256; ++b) model.putGlyph(static_cast<unsigned char>(b));
  model.beep();
  for (const TerminalProfile& profile : kProfiles) {
    SCOPED_TRACE(nameOf(profile));
    ScreenModel blank;
    const ScreenModel* lasts[] = {nullptr, &blank};
    for (const ScreenModel* last : lasts) {
      std::string text = withoutSequences(renderFrame(last, model, profile));
      std::string raw;
      for (unsigned char b : text)
        if (b < 32 && b != '\a') raw += std::to_string(b) + " ";
      EXPECT_EQ(raw, "");
      EXPECT_EQ(count(text, "\a"), 1u);
      if (profile.charset == Charset::Utf8) {
        EXPECT_NE(text.find("\xe2\x86\x90"), std::string::npos);  // ← for 27
        EXPECT_NE(text.find("\xe2\x98\xba"), std::string::npos);  // ☺ for 1
        EXPECT_EQ(text.find('\x7f'), std::string::npos);
      } else {
        EXPECT_EQ(text.find('\x7f'), std::string::npos);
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
    std::string frame = renderFrame(&before, after, profile);
    EXPECT_EQ(count(frame, "\a"), 2u);
    EXPECT_EQ(frame.substr(frame.size() - 2), "\a\a");
    EXPECT_LT(frame.find('X'), frame.find('\a'));
    // The first frame rings what the model rang so far; a frame after it, only the new ones.
    ScreenModel third = after;
    third.beep();
    std::string first = renderFrame(nullptr, third, profile);
    EXPECT_EQ(count(first, "\a"), 3u);
    EXPECT_EQ(first.substr(first.size() - 3), "\a\a\a");
    EXPECT_EQ(count(renderFrame(&third, third, profile), "\a"), 0u);
  }
}

TEST(RenderFrame, CursorEndsAtTheModelsCursorAndColours) {
  ScreenModel before;
  ScreenModel after = before;
  after.locate(7, 79);
  after.printText("ab");  // past the end of row 7: shown in column 80
  after.setColor(11, 5);
  for (const TerminalProfile& profile : kProfiles) {
    SCOPED_TRACE(nameOf(profile));
    std::string frame = renderFrame(&before, after, profile);
    std::string tail = profile.brightByBold ? "\x1b[0;1;36;45m" : "\x1b[0;22;96;45m\x1b[?25h";
    ASSERT_GE(frame.size(), tail.size());
    EXPECT_EQ(frame.substr(frame.size() - tail.size()), tail);
    EXPECT_NE(frame.find("\x1b[7;80H"), std::string::npos);
    TestTerminal terminal(profile);
    terminal.play(renderFrame(nullptr, before, profile));
    terminal.play(frame);
    expectShows(terminal, after);
  }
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
      terminal.play(renderFrame(nullptr, before, kBbsProfile));
      terminal.play(renderFrame(afresh ? nullptr : &before, after, kBbsProfile));
      expectShows(terminal, after);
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
  std::string frames =
      renderFrame(nullptr, model, kBbsProfile) + renderFrame(&model, next, kBbsProfile);
  terminal.play(frames);
  EXPECT_TRUE(terminal.autowrap);
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_EQ(frames.find("\x1b[?"), std::string::npos);
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace qcar
