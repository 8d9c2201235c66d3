// A display for tests: every frame rendered as the real terminal gets it, played on a test
// terminal and compared with the model, cell by cell.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/plain_writer.h"
#include "support/test_terminal.h"
#include "terminal/renderer.h"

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
    qcar::Frame rendered = renderFrame(shown_ ? &*shown_ : nullptr, screen, profile);
    Frame frame;
    frame.bytes = rendered.bytes;
    frame.plainBytes = plainWriter(screen, profile).size();
    terminal.play(frame.bytes);
    // The cells and the cursor of the screen, and the colours the renderer says it left.
    frame.differences = terminal.differencesFrom(rendered.shown);
    if (keysRead) frame.keysRead = keysRead();
    frame.screen = screen;
    frames.push_back(std::move(frame));
    shown_ = std::move(rendered.shown);
  }

  /// The bytes the terminal gets on the way out after these frames, as the real terminal
  /// sends them; played on the test terminal too.
  std::string restore() {
    HandBack at;
    if (shown_) {
      at.drawn = true;
      at.row = shown_->cursorRow();
      at.column = shown_->cursorColumn();
      at.lowestRow = lowestRowShown(*shown_);
    }
    char buf[kRestoreRoom];
    std::string bytes(buf, restoreBytes(buf, profile, at));
    terminal.play(bytes);
    return bytes;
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
  std::optional<ScreenModel> shown_;
};

}  // namespace qcar::testing
