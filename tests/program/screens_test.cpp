// Every screen of the program replayed, frame after frame, on the test terminals: the BBS
// profile on a terminal that wraps at once and on xterm, the modern one on xterm and on the
// Linux console, both on a terminal wider than 80; then the way out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/screen_flows.h"
#include "text/letter_case.h"

namespace qcar::testing {
namespace {

using Params = std::tuple<std::size_t, std::size_t>;  // a flow, a terminal setup

const std::vector<Flow>& flows() {
  static const std::vector<Flow> all = screenFlows();
  return all;
}

class Screens : public ::testing::TestWithParam<Params> {
 protected:
  const Flow& flow() const { return flows()[std::get<0>(GetParam())]; }
  const TerminalSetup& setup() const { return kTerminalSetups[std::get<1>(GetParam())]; }
};

// After every frame the terminal shows what the model holds, cell by cell, and it was sent
// nothing its profile does not allow.
TEST_P(Screens, EveryFrameShowsTheModel) {
  ReplayDisplay display(setup());
  runFlow(flow(), display);
  ASSERT_FALSE(display.frames.empty());
  for (std::size_t i = 0; i < display.frames.size(); ++i)
    EXPECT_EQ(display.frames[i].differences, std::vector<std::string>{})
        << "frame " << i << " of " << display.frames.size() << ", keys read "
        << display.frames[i].keysRead;
  EXPECT_EQ(display.terminal.faults, std::vector<std::string>{});
  EXPECT_EQ(display.terminal.scrolls, 0);
}

// Bytes on the wire: a measured screen costs at most what the plain writer sends for it, and
// any frame at most that and what leaving the cursor and the colours as the model has them
// costs (a CUP and a full SGR).
TEST_P(Screens, CostNoMoreThanThePlainWriter) {
  constexpr std::size_t kCursorAndColours = 8 + 14;
  ReplayDisplay display(setup());
  runFlow(flow(), display);
  for (std::size_t i = 0; i < display.frames.size(); ++i)
    EXPECT_LE(display.frames[i].bytes.size(), display.frames[i].plainBytes + kCursorAndColours)
        << "frame " << i;
  if (!flow().screenAfterKeys) return;
  auto [sent, plain] = screenBytes(flow(), display);
  EXPECT_GT(sent, 0u);
  EXPECT_LE(sent, plain);
  // And every other screen: the frames between two keys together cost at most what the plain
  // writer sends for the screen they bring.
  std::map<std::size_t, std::pair<std::size_t, std::size_t>> screens;
  for (const ReplayDisplay::Frame& frame : display.frames) {
    screens[frame.keysRead].first += frame.bytes.size();
    screens[frame.keysRead].second = frame.plainBytes;
  }
  for (const auto& [keys, bytes] : screens)
    EXPECT_LE(bytes.first, bytes.second) << "the screen after " << keys << " keys";
}

// On the way out the screen stays as it is and the cursor goes to column 1 of the row under
// its lowest row that shows anything, where the shell's prompt or the BBS's next line goes;
// the terminal gets its own colours, its cursor and autowrap back, and nothing twice: no
// colours set after the last glyph but SGR 0, no mode turned on that is on.
TEST_P(Screens, TheWayOutPutsTheCursorUnderTheScreen) {
  ReplayDisplay display(setup());
  runFlow(flow(), display);
  ASSERT_FALSE(display.frames.empty());
  const ScreenModel& last = display.frames.back().screen;
  std::string restore = display.restore();
  const TestTerminal& terminal = display.terminal;
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  // A terminal of 24 rows shows rows 1-24, and has no row under its last.
  int rows = terminal.rows();
  int below = std::min(lowestRowShown(last), rows) + 1;
  EXPECT_GT(below, 1);
  EXPECT_EQ(terminal.row, std::min(below, rows));
  EXPECT_EQ(terminal.column, 1);
  EXPECT_EQ(terminal.scrolls, below > rows ? 1 : 0);
  EXPECT_TRUE(terminal.autowrap);
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_EQ(terminal.foreground(), -1);
  EXPECT_EQ(terminal.background(), -1);
  // The screen as it was, a row up when there was no row under it.
  int up = terminal.scrolls;
  int wrong = 0;
  for (int r = 1; r + up <= rows; ++r)
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = last.cell(r + up, c);
      bool blank = cell.ch == ' ';
      char32_t glyph = terminal.at(r, c).glyph;
      char32_t meant = glyphSentFor(cell.ch, setup().profile.charset);
      // The one cell the BBS profile never writes, where a terminal that wraps at once would
      // scroll.
      if (!blank && setup().profile.wrapsAtOnce && terminal.lastCell(r + up, c)) continue;
      if (blank ? glyph != U' ' && glyph != 0 : glyph != meant) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // The row the prompt goes to, when the screen went up for it, has the terminal's own
  // colours.
  if (up > 0) {
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(terminal.at(rows, c).background, -1) << "column " << c;
  }
  // Nothing after the last thing drawn but moves, modes and one SGR 0, which comes before the
  // line feed that scrolls (the test terminal notes any SGR with nothing drawn since the one
  // before).
  std::size_t reset = restore.find("\x1b[0m");
  ASSERT_NE(reset, std::string::npos) << ::testing::PrintToString(restore);
  EXPECT_EQ(count(restore, "m"), 1u) << ::testing::PrintToString(restore);
  if (up > 0)
    EXPECT_EQ(restore.substr(reset + 4, 1), "\n") << ::testing::PrintToString(restore);
  else
    EXPECT_EQ(reset, restore.size() - 4) << ::testing::PrintToString(restore);
}

using BbsScreens = Screens;

// A BBS may drop the last bytes, and many BBS terminals ignore private modes: the BBS profile
// sends none, and no scroll region.
TEST_P(BbsScreens, SendNoPrivateModeAndNoScrollRegion) {
  ReplayDisplay display(setup());
  runFlow(flow(), display);
  std::string stream = display.stream();
  EXPECT_EQ(stream.find("\x1b[?"), std::string::npos);
  for (std::size_t i = stream.find("\x1b["); i != std::string::npos;
       i = stream.find("\x1b[", i + 2)) {
    std::size_t final = stream.find_first_not_of("0123456789;", i + 2);
    EXPECT_NE(stream[final], 'r') << "a scroll region at byte " << i;
  }
  EXPECT_TRUE(display.terminal.autowrap);
  EXPECT_TRUE(display.terminal.cursorShown);
}

// Where the bytes matter most: a caller on a slow link waits for the lister's first page.
TEST(ScreenBytes, TheListersFirstPageCostsAtMost85PercentOfThePlainWriterInTheBbsProfile) {
  for (const Flow& flow : flows()) {
    if (flow.name != "lister first page") continue;
    for (std::size_t s : {0, 1}) {
      SCOPED_TRACE(kTerminalSetups[s].name);
      ReplayDisplay display(kTerminalSetups[s]);
      runFlow(flow, display);
      auto [sent, plain] = screenBytes(flow, display);
      EXPECT_LE(sent * 100, plain * 85) << sent << " bytes against " << plain;
    }
  }
}

std::string nameOf(const ::testing::TestParamInfo<Params>& info) {
  std::string name = flows()[std::get<0>(info.param)].name + " on " +
                     kTerminalSetups[std::get<1>(info.param)].name;
  std::string id;
  bool upper = true;
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter) {
      upper = true;
      continue;
    }
    id += upper ? upperCasedByte(c) : c;
    upper = false;
  }
  return id;
}

INSTANTIATE_TEST_SUITE_P(AllFlows, Screens,
                         ::testing::Combine(::testing::Range<std::size_t>(0, screenFlows().size()),
                                            ::testing::Range<std::size_t>(
                                                0, std::size(kTerminalSetups))),
                         nameOf);
std::vector<std::size_t> bbsSetups() {
  std::vector<std::size_t> setups;
  for (std::size_t s = 0; s < std::size(kTerminalSetups); ++s)
    if (!kTerminalSetups[s].profile.privateModes) setups.push_back(s);
  return setups;
}
INSTANTIATE_TEST_SUITE_P(AllFlows, BbsScreens,
                         ::testing::Combine(::testing::Range<std::size_t>(0, screenFlows().size()),
                                            ::testing::ValuesIn(bbsSetups())),
                         nameOf);

}  // namespace
}  // namespace qcar::testing
