// A display for tests: every frame rendered as the real terminal gets it, played on a test
// terminal and compared with the model, cell by cell.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/renderer.h"
#include "support/plain_writer.h"
#include "support/test_terminal.h"

namespace qcar::testing {

/// Renders every screen shown into a frame, plays it on a test terminal and keeps what came
/// of it.
class ReplayDisplay : public Display {
 public:
  /// One frame: what was sent, what the plain writer would send for the same screen, and how
  /// the terminal differed from the model after it.
  struct Frame {
    std::string bytes;
    std::size_t plainBytes = 0;
    std::vector<std::string> differences;
    /// How many keys the program had read when it showed the frame.
    std::size_t keysRead = 0;
    /// The screen it showed.
    ScreenModel screen;
  };

  explicit ReplayDisplay(const TerminalSetup& setup)
      : profile(setup.profile), terminal(setup.profile, setup.habit) {}

  void show(const ScreenModel& screen) override {
    Frame frame;
    frame.bytes = renderFrame(last_ ? &*last_ : nullptr, screen, profile);
    frame.plainBytes = plainWriter(screen, profile).size();
    terminal.play(frame.bytes);
    frame.differences = terminal.differencesFrom(screen);
    if (keysRead) frame.keysRead = keysRead();
    frame.screen = screen;
    frames.push_back(std::move(frame));
    last_ = screen;
  }

  /// Everything sent, frame after frame.
  std::string stream() const {
    std::string all;
    for (const Frame& f : frames) all += f.bytes;
    return all;
  }

  TerminalProfile profile;
  TestTerminal terminal;
  std::vector<Frame> frames;
  /// Tells how many keys have been read so far; optional.
  std::function<std::size_t()> keysRead;

 private:
  std::optional<ScreenModel> last_;
};

}  // namespace qcar::testing
