// The real terminal: raw keyboard, the screen shown through the renderer, and the restore on
// every way out (terminal_signals.h, terminal_hand_back.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_model.h"
#include "terminal/key_decoder.h"
#include "terminal/renderer.h"
#include "terminal/terminal_profile.h"

namespace qcar {

/// Standard input and output as a terminal. Raw mode is set here and undone in the destructor;
/// signals restore the terminal too.
class Terminal : public KeySource, public Display {
 public:
  /// idleSeconds 0 means no idle limit.
  Terminal(const TerminalProfile& profile, int idleSeconds);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// Asks the terminal whether it takes UTF-8, before anything is drawn (--charset=auto where
  /// the locale cannot tell): a two-byte UTF-8 character in column 1, then a cursor position
  /// report (DSR 6), erased again; where the answer says the cursor went one column, the
  /// terminal is UTF-8 and the profile the modern one. No answer within half a second, or no
  /// terminal on both sides to answer, keeps CP437. Keys typed meanwhile are kept.
  void askCharset();
  /// The character set the terminal is drawn and read in.
  Charset charset() const { return profile_.charset; }

  /// Shows the screen for the last time and hands the terminal back in the same write, its
  /// modes put back: the program's way out. What the terminal set up for signals stays for the
  /// moments before the process ends, in which a signal only ends it.
  void finish(const ScreenModel& screen);

  std::optional<std::string> nextKey() override;
  /// A key is decoded already, or input that came is read and gives one.
  bool keyWaiting() override;
  void show(const ScreenModel& screen) override;

 private:
  /// Reads what standard input holds into the decoder; the end of input settles the decoder.
  void readInput(std::int64_t nowMs);
  /// Acts on the end signals that came during a wait: the caller gone (meansCallerGone) is
  /// remembered, the others throw ProgramEnd with their endStatus.
  void takeSignals();
  /// Draws the shown screen afresh, after the terminal was handed to the shell and back.
  void redraw();
  /// What the terminal shows is unknown from here: the redraw is taken, and the terminal's
  /// height read again.
  void takeRedraw();
  /// Writes bytes to standard output whole, waiting for a slow terminal, and says whether it
  /// could; a terminal that is gone is remembered.
  bool writeOut(const std::string& bytes);
  /// The frame from what the terminal shows to this screen, with the bells it rang since: all
  /// of it drawn where what the terminal shows is unknown (a redraw is wanted, which it takes).
  Frame frameTo(const ScreenModel& screen);
  /// Writes a frame, keeping what the restore needs to know of it for the signal handlers.
  void writeFrame(Frame frame);

  /// How long askCharset waits for the terminal's answer.
  static constexpr std::int64_t kCharsetAnswerMs = 500;

  TerminalProfile profile_;
  int idleSeconds_;
  KeyDecoder decoder_;
  std::optional<ScreenModel> shown_;
  // The keys decoded and not yet taken, from keys_[firstKey_] on.
  std::vector<std::string> keys_;
  std::size_t firstKey_ = 0;
  bool inputEnded_ = false;
  bool callerGone_ = false;
  bool keyboardIsTerminal_ = false;
  bool screenIsTerminal_ = false;
  bool finished_ = false;
  std::int64_t lastKeyMs_ = 0;
};

}  // namespace qcar
