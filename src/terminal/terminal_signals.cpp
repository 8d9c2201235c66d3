// The terminal's signal handlers, async-signal-safe all, and the wake pipe of the key wait.
#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "system/end_signals.h"
#include "system/write_all.h"
#include "terminal/job_control.h"
#include "terminal/terminal_hand_back.h"
#include "terminal/terminal_modes.h"

namespace qcar {
namespace {

// --- Shared with the signal handlers: only one terminal exists at a time. ---

// Set only while a key wait sleeps in poll: a signal then just wakes it through the pipe.
volatile sig_atomic_t gWaiting = 0;
// The terminal is set up and not yet handed back.
volatile sig_atomic_t gActive = 0;
// The terminal came back from the shell: what it shows is unknown.
volatile sig_atomic_t gRedraw = 0;
int gWakePipe[2] = {-1, -1};
// The wake pipe was asked for: it is opened at the first key wait, which a run may never have.
bool gWakePipeTried = false;

// SIGPIPE is ignored, never blocked: a blocked one would stay pending and kill the program
// once the default action is back. SIGTTIN and SIGTTOU are ignored too where there is a
// terminal, so that they never stop the program: a read in the background then fails, and raw
// mode waits for the foreground.
struct IgnoredSignal {
  int sig;
  bool terminalOnly;
};
constexpr IgnoredSignal kIgnoredSignals[] = {{SIGPIPE, false}, {SIGTTIN, true}, {SIGTTOU, true}};

void onEndSignal(int sig);
void onStop(int);
void onContinue(int);
void onResize(int);

// Besides the end signals: stop, continue and resize, blocked during every handler as the end
// signals are.
struct JobSignal {
  int sig;
  void (*handler)(int);
};
constexpr JobSignal kJobSignals[] = {
    {SIGTSTP, onStop},
    {SIGCONT, onContinue},
    {SIGWINCH, onResize},
};

constexpr std::size_t kHandledCount =
    std::size(kEndSignals) + std::size(kJobSignals) + std::size(kIgnoredSignals);
int gHandled[kHandledCount];
struct sigaction gOldActions[kHandledCount];
std::size_t gHandledCount = 0;

// Wakes a wait with the signal's number.
void wake(int sig) {
  auto b = static_cast<char>(static_cast<unsigned char>(sig));
  if (gWakePipe[1] >= 0) writeAll(gWakePipe[1], std::string_view(&b, 1), WhenFull::Stop);
}

// Takes the terminal back from the shell: raw mode, and the screen drawn again once the
// program is in the foreground.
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
    handBackTerminal();
  }
  _exit(endStatus(sig));
}

void onStop(int) {
  int savedErrno = errno;
  // A stop the kernel would discard must not hand the terminal back: the program runs on, in
  // raw mode, with its screen.
  if (gActive && !jobControlReaches()) {
    errno = savedErrno;
    return;
  }
  if (gActive) handBackTerminal();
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
// columns a smaller window had no room for): the screen is drawn again.
void onResize(int) {
  int savedErrno = errno;
  if (gActive && inForeground()) {
    gRedraw = 1;
    if (gWaiting) wake(SIGWINCH);
  }
  errno = savedErrno;
}

sigset_t blockedSignals() {
  sigset_t set;
  sigemptyset(&set);
  addEndSignals(set);
  for (const JobSignal& job : kJobSignals) sigaddset(&set, job.sig);
  return set;
}

// The pipe through which a signal wakes a wait, non-blocking at both ends: a handler must never
// wait to write to it, nor the wait to read it dry. A pipe that cannot be made so is not used:
// a wait is then woken by poll's EINTR alone, and an end signal restores the terminal and ends
// the program in its handler, as it does outside a wait.
void openWakePipe() {
  gWakePipe[0] = gWakePipe[1] = -1;
  int fds[2];
#ifdef QCAR_HAVE_PIPE2
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
#else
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
#endif
  gWakePipe[0] = fds[0];
  gWakePipe[1] = fds[1];
}

void installHandlers(bool aTerminal) {
  std::size_t i = 0;
  auto install = [&i](int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // No handler interrupts another; SA_RESTART spares the rest of the program EINTR.
    action.sa_mask = blockedSignals();
    action.sa_flags = SA_RESTART;
    gHandled[i] = sig;
    struct sigaction& old = gOldActions[i++];
    sigaction(sig, &action, &old);
    // What the caller chose to ignore (nohup, a shell without job control) stays ignored. The
    // moment ours stood in its place, the signal was blocked, or ignored by ours too.
    if (old.sa_handler == SIG_IGN && handler != SIG_IGN) sigaction(sig, &old, nullptr);
  };
  for (int sig : kEndSignals) install(sig, onEndSignal);
  if (aTerminal)
    for (const JobSignal& job : kJobSignals) install(job.sig, job.handler);
  for (const IgnoredSignal& ignored : kIgnoredSignals)
    if (aTerminal || !ignored.terminalOnly) install(ignored.sig, SIG_IGN);
  gHandledCount = i;
}

void uninstallHandlers() {
  for (std::size_t i = 0; i < gHandledCount; ++i) sigaction(gHandled[i], &gOldActions[i], nullptr);
  gHandledCount = 0;
}

}  // namespace

TerminalSignalsBlocked::TerminalSignalsBlocked() {
  sigset_t handled = blockedSignals();
  sigprocmask(SIG_BLOCK, &handled, &previous_);
}

TerminalSignalsBlocked::~TerminalSignalsBlocked() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void startTerminalSignals(bool aTerminal) {
  gWakePipe[0] = gWakePipe[1] = -1;
  gWakePipeTried = false;
  installHandlers(aTerminal);
  gRedraw = 0;
  gWaiting = 0;
  gActive = 1;
}

void stopTerminalSignals() {
  if (gActive) {
    gActive = 0;
    handBackTerminal();
  }
  uninstallHandlers();
  for (int& fd : gWakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void leaveTerminalSignals() { gActive = 0; }

int wakePipe() {
  // No handler writes to it before a wait is on, which is after this.
  if (!gWakePipeTried) {
    gWakePipeTried = true;
    openWakePipe();
  }
  return gWakePipe[0];
}

void setWaiting(bool waiting) { gWaiting = waiting ? 1 : 0; }

bool redrawWanted() { return gRedraw != 0; }

void redrawTaken() { gRedraw = 0; }

}  // namespace qcar
