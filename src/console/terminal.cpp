// The real terminal: frames from the renderer written out, raw keys through poll, and the restore
// of the terminal on every way out, signals included.
#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string_view>

#include "console/numbers.h"
#include "console/renderer.h"
#include "console/run_error.h"

namespace qcar {
namespace {

// --- Shared with the signal handlers: only one terminal exists at a time. ---

// Set only while nextKey sleeps in poll: a signal then just wakes it through the pipe.
volatile sig_atomic_t gWaiting = 0;
// The terminal is set up and not yet restored.
volatile sig_atomic_t gActive = 0;
// gSaved holds the settings found, and gRaw ours.
volatile sig_atomic_t gHaveSaved = 0;
// Raw mode is on: gSaved must be put back.
volatile sig_atomic_t gRawOn = 0;
// Where the last frame left the cursor, row * 256 + column; 0 before the first frame.
volatile sig_atomic_t gCursorPlace = 0;
// The lowest row that shows anything, of the screen shown or, while a frame is on its way, of
// that and the next.
volatile sig_atomic_t gLowestRow = 0;
// A frame is being written: the terminal may have only part of it.
volatile sig_atomic_t gFrameOnItsWay = 0;
// A frame has gone out since the terminal was last handed back: there is something to undo.
volatile sig_atomic_t gDrawn = 0;
// The terminal came back from the shell: what it shows is unknown.
volatile sig_atomic_t gRedraw = 0;
int gWakePipe[2] = {-1, -1};
// The profile of the terminal in use: what its restore must undo.
TerminalProfile gProfile = kModernProfile;
termios gSaved;
termios gRaw;

// SIGPIPE is ignored, never blocked: a blocked one would stay pending and kill the program
// once the default action is back. SIGTTIN and SIGTTOU are ignored too, so that they never
// stop the program: a read in the background then fails, and raw mode waits for the
// foreground.
constexpr int kHandledSignals[] = {SIGINT,  SIGTERM,  SIGQUIT, SIGHUP,  SIGTSTP,
                                   SIGCONT, SIGWINCH, SIGPIPE, SIGTTIN, SIGTTOU};
constexpr int kBlockedSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction gOldActions[std::size(kHandledSignals)];

std::int64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Writes all of it, or as much as a failing descriptor takes; async-signal-safe.
void writeRaw(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// A terminal that takes no byte of the restore for this long is read by nobody (a BBS that
// stopped reading the program's pty, a pipe whose reader hangs): the program ends without it.
constexpr int kRestorePatienceMs = 2000;
constexpr int kRestoreRetryMs = 20;

// Writes all of it, unless the descriptor takes no byte for kRestorePatienceMs: a signal must
// end the program even while a frame is stuck on its way. The descriptor is non-blocking only
// meanwhile. Async-signal-safe.
void writeWithPatience(int fd, const char* data, std::size_t size) {
  int flags = fcntl(fd, F_GETFL);
  bool nonBlocking =
      flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  for (int waitedMs = 0; size > 0 && waitedMs < kRestorePatienceMs;) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      waitedMs = 0;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Not poll for POLLOUT: a serial line reports it only once its buffer has all but
      // drained, seconds at 2,400 bps, while it takes a few bytes at every moment.
      poll(nullptr, 0, kRestoreRetryMs);
      waitedMs += kRestoreRetryMs;
    } else {
      break;
    }
  }
  if (nonBlocking) fcntl(fd, F_SETFL, flags);
}

// Hands the terminal back as it was found, keeping the last screen on it; async-signal-safe.
void putTerminalBack() {
  char buf[kRestoreRoom];
  HandBack at;
  at.drawn = gDrawn;
  at.frameCut = gFrameOnItsWay;
  at.row = gCursorPlace / 256;
  at.column = gCursorPlace % 256;
  at.lowestRow = gLowestRow;
  writeWithPatience(STDOUT_FILENO, buf, restoreBytes(buf, gProfile, at));
  // The cursor is under the screen now, which a row may have left at the top.
  if (gDrawn) {
    gCursorPlace = (gLowestRow < ScreenModel::kRows ? gLowestRow + 1 : ScreenModel::kRows) * 256 + 1;
    if (gLowestRow == ScreenModel::kRows) gLowestRow = ScreenModel::kRows - 1;
  }
  gDrawn = 0;
  if (gRawOn) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  gRawOn = 0;
}

// Whether the program's process group owns the terminal, or the terminal is none that it
// controls (and so knows no foreground). Async-signal-safe.
bool inForeground() {
  pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

// Raw mode again, where the program is in the foreground; async-signal-safe.
void enterRawMode() {
  if (gHaveSaved && !gRawOn && inForeground() && tcsetattr(STDIN_FILENO, TCSANOW, &gRaw) == 0)
    gRawOn = 1;
}

// Wakes a wait in nextKey with the signal's number; async-signal-safe.
void wake(int sig) {
  auto b = static_cast<unsigned char>(sig);
  if (gWakePipe[1] >= 0) writeRaw(gWakePipe[1], reinterpret_cast<const char*>(&b), 1);
}

// The parent of another process from /proc, or -1 where it cannot be known. Async-signal-
// safe: open, read and close only.
pid_t parentOf(pid_t pid) {
  char path[40] = "/proc/";
  char* end = writeDigits(path + 6, static_cast<unsigned long long>(pid));
  for (const char* s = "/stat"; *s != '\0';) *end++ = *s++;
  *end = '\0';
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[512];
  ssize_t got = read(fd, buf, sizeof buf);
  close(fd);
  // "pid (name) state ppid ...", where the name may hold anything, brackets too.
  ssize_t at = got - 1;
  while (at >= 0 && buf[at] != ')') --at;
  at += 4;
  if (at <= 3 || at >= got) return -1;
  pid_t parent = 0;
  for (; at < got && buf[at] >= '0' && buf[at] <= '9'; ++at) parent = parent * 10 + (buf[at] - '0');
  return parent;
}

// Whether job control reaches the program's process group: a member's parent is in another
// group of the same session, a shell that can stop the group and bring it back. Otherwise the
// group is orphaned (the usual case under a BBS daemon, telnetd or setsid): the kernel discards
// the stops sent to it, and no fg will come. Follows the parents that share the program's
// group; where it cannot, it says yes, and onStop looks afterwards whether the stop came.
// Async-signal-safe.
bool jobControlReaches() {
  pid_t group = getpgrp();
  pid_t session = getsid(0);
  pid_t parent = getppid();
  for (int depth = 0; depth < 64; ++depth) {
    if (parent <= 0 || getsid(parent) != session) return false;
    pid_t parentGroup = getpgid(parent);
    if (parentGroup != group) return parentGroup >= 0;
    parent = parentOf(parent);
    if (parent < 0) return true;
  }
  return true;
}

// Takes the terminal back from the shell: raw mode, and the screen drawn again once the
// program is in the foreground; async-signal-safe.
void resume() {
  if (!inForeground()) return;
  enterRawMode();
  gRedraw = 1;
  if (gWaiting) wake(SIGCONT);
}

void onEndSignal(int sig) {
  int savedErrno = errno;
  if (gWaiting && gWakePipe[1] >= 0) {
    wake(sig);
    errno = savedErrno;
    return;
  }
  // Outside a wait the program may be anywhere: restore here and leave at once.
  if (gActive) {
    gActive = 0;
    putTerminalBack();
  }
  _exit(sig == SIGHUP ? 0 : 128 + sig);
}

void onStop(int) {
  int savedErrno = errno;
  // A stop the kernel would discard must not hand the terminal back: the program runs on, in
  // raw mode, with its screen.
  if (gActive && !jobControlReaches()) {
    errno = savedErrno;
    return;
  }
  if (gActive) putTerminalBack();
  // Stop for real, with the default action, and come back here on SIGCONT.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);
  // After a stop, the SIGCONT that ended it waits behind this handler and takes the terminal
  // back. A stop that was discarded after all leaves none: take it back here.
  sigset_t pending;
  if (gActive && sigpending(&pending) == 0 && !sigismember(&pending, SIGCONT)) resume();
  errno = savedErrno;
}

void onContinue(int) {
  int savedErrno = errno;
  if (gActive) resume();
  errno = savedErrno;
}

// A resized terminal may have cut off or moved what it showed (tmux and xterm drop the rows and
// columns a smaller window had no room for): the screen is drawn again. Async-signal-safe.
void onResize(int) {
  int savedErrno = errno;
  if (gActive && inForeground()) {
    gRedraw = 1;
    if (gWaiting) wake(SIGWINCH);
  }
  errno = savedErrno;
}

// The pipe through which a signal wakes a wait, non-blocking at both ends: a handler must never
// wait to write to it, nor takeSignals to read it dry. A pipe that cannot be made so is not
// used: a wait is then woken by poll's EINTR alone, and an end signal restores the terminal
// and ends the program in its handler, as it does outside a wait.
void openWakePipe() {
  gWakePipe[0] = gWakePipe[1] = -1;
  int fds[2];
  if (pipe(fds) != 0) return;
  for (int fd : fds) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gWakePipe[0] = fds[0];
  gWakePipe[1] = fds[1];
}

sigset_t blockedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kBlockedSignals) sigaddset(&set, sig);
  return set;
}

void installHandlers() {
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    int sig = kHandledSignals[i];
    sigaction(sig, nullptr, &gOldActions[i]);
    // What the caller chose to ignore (nohup, a shell without job control) stays ignored.
    if (gOldActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    bool ignored = sig == SIGPIPE || sig == SIGTTIN || sig == SIGTTOU;
    action.sa_handler = ignored           ? SIG_IGN
                        : sig == SIGTSTP  ? onStop
                        : sig == SIGCONT  ? onContinue
                        : sig == SIGWINCH ? onResize
                                          : onEndSignal;
    // No handler interrupts another; SA_RESTART spares the rest of the program EINTR.
    action.sa_mask = blockedSignals();
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
  }
}

void uninstallHandlers() {
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i)
    sigaction(kHandledSignals[i], &gOldActions[i], nullptr);
}

}  // namespace

Charset detectCharset() {
  const char* term = std::getenv("TERM");
  std::string_view name = term ? term : "";
  for (std::string_view pcTerminal : {"ansi", "pc", "scoansi", "syncterm"})
    if (name.starts_with(pcTerminal)) return Charset::Cp437;
  // The rest of the program keeps the C locale's rules for bytes: only look.
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    std::string_view codeset = nl_langinfo(CODESET);
    utf8 = codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8";
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8 ? Charset::Utf8 : Charset::Cp437;
}

Terminal::Terminal(const TerminalProfile& profile, int idleSeconds)
    : profile_(profile), idleSeconds_(idleSeconds), decoder_(profile.charset) {
  // No signal may find the terminal half set up.
  sigset_t handled = blockedSignals();
  sigset_t previousMask;
  sigprocmask(SIG_BLOCK, &handled, &previousMask);

  openWakePipe();
  // First, so that SIGTTOU cannot stop the program at its first change to the terminal.
  installHandlers();
  gHaveSaved = 0;
  gRawOn = 0;
  keyboardIsTerminal_ = isatty(STDIN_FILENO);
  if (keyboardIsTerminal_ && tcgetattr(STDIN_FILENO, &gSaved) == 0) {
    gRaw = gSaved;
    // Keys one by one and unechoed; ISIG stays so that Ctrl-C and Ctrl-Z still signal, and
    // NOFLSH keeps the keys typed ahead and the frame on its way when they do.
    gRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    gRaw.c_lflag |= NOFLSH;
    // CR arrives as CR, Ctrl-S and Ctrl-Q as keys, all eight bits of every byte.
    gRaw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
    gRaw.c_cflag = (gRaw.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    // The renderer's CR LF go out as they are: no LF grows a second CR on the way.
    gRaw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // A read after poll never blocks, and a read of nothing is the end, not an empty moment.
    gRaw.c_cc[VMIN] = 1;
    gRaw.c_cc[VTIME] = 0;
    gHaveSaved = 1;
    // In the background of a job-control shell the terminal stays the shell's until fg.
    enterRawMode();
  }
  gCursorPlace = 0;
  gLowestRow = 0;
  gFrameOnItsWay = 0;
  gDrawn = 0;
  gProfile = profile_;
  gRedraw = 0;
  gWaiting = 0;
  gActive = 1;
  lastKeyMs_ = monotonicMs();

  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

Terminal::~Terminal() {
  sigset_t handled = blockedSignals();
  sigset_t previousMask;
  sigprocmask(SIG_BLOCK, &handled, &previousMask);
  if (gActive) {
    gActive = 0;
    putTerminalBack();
  }
  gHaveSaved = 0;
  gRawOn = 0;
  uninstallHandlers();
  for (int& fd : gWakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

bool Terminal::writeOut(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0 && !callerGone_) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the descriptor non-blocking: wait until the terminal takes more.
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      // Other write errors are ignored; these two say nobody is there to read.
      if (n < 0 && (errno == EIO || errno == EPIPE)) callerGone_ = true;
      return false;
    }
  }
  return size == 0;
}

void Terminal::show(const ScreenModel& screen) {
  unsigned bells = shown_ ? screen.bellCount() - shown_->bellCount() : screen.bellCount();
  bool unknown = !shown_ || gRedraw;
  gRedraw = 0;
  writeFrame(renderFrame(unknown ? nullptr : &*shown_, screen, profile_, bells));
}

void Terminal::redraw() {
  gRedraw = 0;
  if (shown_) writeFrame(renderFrame(nullptr, *shown_, profile_, 0));
}

void Terminal::writeFrame(Frame frame) {
  int lowest = lowestRowShown(frame.shown);
  if (!frame.bytes.empty()) {
    // Until the frame is whole the terminal may show what it showed before below the new rows.
    if (lowest > gLowestRow) gLowestRow = lowest;
    gFrameOnItsWay = 1;
    gDrawn = 1;
    if (!writeOut(frame.bytes)) return;
  }
  shown_ = std::move(frame.shown);
  gCursorPlace = shown_->cursorRow() * 256 + shown_->cursorColumn();
  gLowestRow = lowest;
  gFrameOnItsWay = 0;
}

void Terminal::takeSignals() {
  int endStatus = 0;
  unsigned char signals[16];
  ssize_t n;
  while ((n = read(gWakePipe[0], signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      int sig = signals[i];
      if (sig == SIGHUP) callerGone_ = true;
      if (sig == SIGINT || sig == SIGTERM || sig == SIGQUIT) endStatus = 128 + sig;
    }
  }
  if (endStatus != 0) throw ProgramEnd{endStatus};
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

std::optional<std::string> Terminal::nextKey(bool wait) {
  for (;;) {
    if (gRedraw) redraw();
    // A caller who is gone gets nothing more: not even the keys already typed, nor a line
    // half typed.
    if (callerGone_) throw ProgramEnd{0};
    std::int64_t now = monotonicMs();
    if (!keys_.empty()) {
      std::string key = std::move(keys_.front());
      keys_.erase(keys_.begin());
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
    std::int64_t until = wait ? -1 : now;
    for (std::int64_t moment : {decoder_.deadline(), idleEnd})
      if (moment >= 0 && (until < 0 || moment < until)) until = moment;
    int timeout =
        until < 0 ? -1 : static_cast<int>(std::clamp<std::int64_t>(until - now, 0, 1 << 30));

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
    // In the background a read would fail: wait for the SIGCONT of fg instead, where a shell
    // can give it. An orphaned group reads on, and its read's failure is the caller gone.
    if (keyboardIsTerminal_ && !inForeground() && jobControlReaches()) fds[0].fd = -1;
    gWaiting = 1;
    // A SIGCONT since the check above found gWaiting unset and left no byte in the pipe.
    if (gRedraw) timeout = 0;
    int ready = poll(fds, 2, timeout);
    int pollError = errno;
    gWaiting = 0;
    // A signal that came between poll's return and here is in the pipe too.
    takeSignals();
    if (ready < 0 && pollError != EINTR) {
      callerGone_ = true;
      continue;
    }
    now = monotonicMs();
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
    if (keys_.empty() && !inputEnded_ && !callerGone_ && !wait) return std::string();
  }
}

}  // namespace qcar
