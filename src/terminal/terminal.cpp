// The real terminal: frames from the renderer written out, raw keys through poll, and the key
// wait woken by the signals it must act on.
#include "terminal/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "system/end_signals.h"
#include "system/run_error.h"
#include "system/wait_clock.h"
#include "system/write_all.h"
#include "terminal/job_control.h"
#include "terminal/renderer.h"
#include "terminal/terminal_charset.h"
#include "terminal/terminal_hand_back.h"
#include "terminal/terminal_modes.h"
#include "terminal/terminal_signals.h"

namespace qcar {

Terminal::Terminal(const TerminalProfile& profile, int idleSeconds)
    : profile_(profile), idleSeconds_(idleSeconds), decoder_(profile.charset) {
  // No signal may find the terminal half set up.
  TerminalSignalsBlocked blocked;
  // Looks only: neither changes the terminal, so SIGTTOU cannot stop the program yet.
  keyboardIsTerminal_ = takeTerminalModes();
  int rows = windowRows();
  screenIsTerminal_ = rows >= 0;
  profile_.rows = rows > 0 ? rows : 0;
  startTerminalSignals(keyboardIsTerminal_ || rows >= 0);
  // In the background of a job-control shell the terminal stays the shell's until fg.
  enterRawMode();
  resetHandBack(profile_);
  lastKeyMs_ = waitClock().nowMs();
}

Terminal::~Terminal() {
  if (finished_) {
    leaveTerminalSignals();
    forgetTerminalModes();
    return;
  }
  TerminalSignalsBlocked blocked;
  stopTerminalSignals();
  forgetTerminalModes();
}

bool Terminal::writeOut(const std::string& bytes) {
  if (callerGone_) return bytes.empty();
  int err = writeAll(STDOUT_FILENO, bytes, WhenFull::Wait);
  // Other write errors are ignored; these two say nobody is there to read.
  if (err == EIO || err == EPIPE) callerGone_ = true;
  return err == 0;
}

Frame Terminal::frameTo(const ScreenModel& screen) {
  unsigned bells = shown_ ? screen.bellCount() - shown_->bellCount() : screen.bellCount();
  bool unknown = !shown_ || redrawWanted();
  if (redrawWanted()) takeRedraw();
  return renderFrame(unknown ? nullptr : &*shown_, screen, profile_, bells);
}

void Terminal::show(const ScreenModel& screen) { writeFrame(frameTo(screen)); }

void Terminal::finish(const ScreenModel& screen) {
  Frame frame = frameTo(screen);
  int lowest = lowestRowShown(frame.shown);
  int row = frame.shown.cursorRow();
  int column = frame.shown.cursorColumn();
  // One write for both: the restore follows the frame whatever comes between.
  std::string bytes = frame.bytes + restoreAfterFrame(!frame.bytes.empty(), row, column, lowest);
  if (!bytes.empty()) {
    frameOnItsWay(lowest);
    writeOut(bytes);
  }
  shown_ = std::move(frame.shown);
  handedBackWithFrame(row, column, lowest);
  finished_ = true;
}

void Terminal::takeRedraw() {
  redrawTaken();
  // A resize is one of the reasons: the terminal may have another height now.
  profile_.rows = std::max(windowRows(), 0);
  handBackRows(profile_.rows);
}

void Terminal::redraw() {
  takeRedraw();
  if (shown_) writeFrame(renderFrame(nullptr, *shown_, profile_, 0));
}

void Terminal::writeFrame(Frame frame) {
  int lowest = lowestRowShown(frame.shown);
  if (!frame.bytes.empty()) {
    // Until the frame is whole the terminal may show what it showed before below the new rows.
    frameOnItsWay(lowest);
    if (!writeOut(frame.bytes)) return;
  }
  shown_ = std::move(frame.shown);
  frameArrived(shown_->cursorRow(), shown_->cursorColumn(), lowest);
}

void Terminal::takeSignals() {
  std::optional<int> status;
  unsigned char signals[16];
  ssize_t n;
  while ((n = read(wakePipe(), signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      int sig = signals[i];
      if (!isEndSignal(sig)) continue;
      if (meansCallerGone(sig))
        callerGone_ = true;
      else
        status = endStatus(sig);
    }
  }
  if (status) throw ProgramEnd{*status};
}

void Terminal::readInput(std::int64_t nowMs) {
  char buf[4096];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), nowMs, keys_);
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // The end of a file or pipe is the end of the input, and the keys it held still count. A
  // terminal that reads nothing or fails has hung up, and so has a pipe that fails.
  if (n == 0 && !keyboardIsTerminal_) {
    decoder_.finish(keys_);
    inputEnded_ = true;
  } else {
    callerGone_ = true;
  }
}

bool Terminal::keyWaiting() {
  if (firstKey_ < keys_.size()) return true;
  if (inputEnded_ || callerGone_) return false;
  // A look that does not wait: bytes that came while the last keys were handled (typed ahead,
  // or on their way over a slow link) are handled before the screen goes out again.
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (waitClock().poll(&in, 1, 0) <= 0 || !(in.revents & POLLIN)) return false;
  // In the background a read would fail: the key wait waits for the foreground.
  if (keyboardIsTerminal_ && !inForeground()) return false;
  readInput(waitClock().nowMs());
  return firstKey_ < keys_.size();
}

void Terminal::askCharset() {
  if (!keyboardIsTerminal_ || !screenIsTerminal_ || shown_ || !inForeground()) return;
  // CR: column 1. Then "é" as UTF-8, two bytes. DSR 6: the terminal reports where the cursor
  // is, as ESC [ row ; column R.
  if (!writeOut("\r\xc3\xa9\x1b[6n")) return;
  std::string heard;
  std::optional<Charset> answer;
  std::int64_t until = waitClock().nowMs() + kCharsetAnswerMs;
  while (!answer) {
    std::int64_t now = waitClock().nowMs();
    if (now >= until) break;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (waitClock().poll(&in, 1, static_cast<int>(until - now)) <= 0) continue;
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    heard.append(buf, static_cast<std::size_t>(n));
    // The report, among any keys typed meanwhile, which stay keys.
    for (std::size_t at = heard.find("\x1b["); at != std::string::npos && !answer;
         at = heard.find("\x1b[", at + 1)) {
      std::size_t end = heard.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos) break;
      std::size_t semicolon = heard.find(';', at + 2);
      if (heard[end] != 'R' || semicolon == std::string::npos || semicolon > end) continue;
      answer = charsetByColumn(std::atoi(heard.c_str() + semicolon + 1));
      if (!answer) answer = profile_.charset;
      heard.erase(at, end + 1 - at);
    }
  }
  // CR and EL: the character is gone again.
  writeOut("\r\x1b[K");
  if (answer == Charset::Utf8) {
    int rows = profile_.rows;
    profile_ = profileFor(Charset::Utf8);
    profile_.rows = rows;
    decoder_ = KeyDecoder(profile_.charset);
    resetHandBack(profile_);
  }
  if (!heard.empty()) decoder_.feed(heard, waitClock().nowMs(), keys_);
}

std::optional<std::string> Terminal::nextKey() {
  for (;;) {
    if (redrawWanted()) redraw();
    // A caller who is gone gets nothing more: not even the keys already typed, nor a line
    // half typed.
    if (callerGone_) throw ProgramEnd{kCallerGoneStatus};
    std::int64_t now = waitClock().nowMs();
    if (firstKey_ < keys_.size()) {
      // Taken from the front without moving the rest: a read may bring thousands.
      std::string key = std::move(keys_[firstKey_++]);
      if (firstKey_ == keys_.size()) {
        keys_.clear();
        firstKey_ = 0;
      }
      lastKeyMs_ = now;
      return key;
    }
    if (inputEnded_) return std::nullopt;
    std::int64_t idleEnd = idleSeconds_ > 0 ? lastKeyMs_ + idleSeconds_ * 1000LL : -1;
    if (idleEnd >= 0 && now >= idleEnd) {
      callerGone_ = true;
      continue;
    }

    // Sleep until a byte, a signal, the Esc timeout or the idle limit: never spin.
    std::int64_t until = -1;
    for (std::int64_t moment : {decoder_.deadline(), idleEnd})
      if (moment >= 0 && (until < 0 || moment < until)) until = moment;
    int timeout =
        until < 0 ? -1 : static_cast<int>(std::clamp<std::int64_t>(until - now, 0, 1 << 30));

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe(), POLLIN, 0}};
    // In the background a read would fail: wait for the SIGCONT of fg instead, where a shell
    // can give it. An orphaned group reads on, and its read's failure is the caller gone.
    if (keyboardIsTerminal_ && !inForeground() && jobControlReaches()) fds[0].fd = -1;
    setWaiting(true);
    // A SIGCONT since the check above found no wait on and left no byte in the pipe.
    if (redrawWanted()) timeout = 0;
    int ready = waitClock().poll(fds, 2, timeout);
    int pollError = errno;
    setWaiting(false);
    // A signal that came between poll's return and here is in the pipe too.
    takeSignals();
    if (ready < 0 && pollError != EINTR) {
      callerGone_ = true;
      continue;
    }
    now = waitClock().nowMs();
    if (ready > 0 && fds[0].revents != 0) {
      if (fds[0].revents & POLLIN) {
        readInput(now);
      } else if (keyboardIsTerminal_ || (fds[0].revents & POLLERR)) {
        callerGone_ = true;
      } else {
        // A pipe whose writer has closed, with nothing left to read.
        decoder_.finish(keys_);
        inputEnded_ = true;
      }
    }
    decoder_.expire(now, keys_);
  }
}

}  // namespace qcar
