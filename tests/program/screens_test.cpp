// Every screen of the program replayed, frame after frame, on the test terminals: the BBS
// profile on a terminal that wraps at once and on xterm, the modern one on xterm.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/screen_flows.h"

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
    id += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return id;
}

INSTANTIATE_TEST_SUITE_P(AllFlows, Screens,
                         ::testing::Combine(::testing::Range<std::size_t>(0, screenFlows().size()),
                                            ::testing::Range<std::size_t>(
                                                0, std::size(kTerminalSetups))),
                         nameOf);
// The first two setups are the BBS profile's.
INSTANTIATE_TEST_SUITE_P(AllFlows, BbsScreens,
                         ::testing::Combine(::testing::Range<std::size_t>(0, screenFlows().size()),
                                            ::testing::Range<std::size_t>(0, 2)),
                         nameOf);

}  // namespace
}  // namespace qcar::testing
