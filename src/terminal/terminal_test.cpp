// Tests of the terminal: keys through pipes, and the restore on the way out, signals included.
#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "support/stepped_wait_clock.h"
#include "support/test_terminal.h"
#include "system/run_error.h"
#include "terminal/renderer.h"

namespace qcar {
namespace {

using testing::count;
using testing::withoutSequences;

// Standard input and output of this process on pipes for the length of a scope. Checks belong
// after the scope: while it lasts, what the test framework prints goes into the pipe.
class PipedStdio {
 public:
  PipedStdio() {
    std::fflush(stdout);
    // Run with standard input closed, a new pipe would take descriptor 0 itself.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO})
      if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
    if (pipe(in_) != 0 || pipe(out_) != 0) std::abort();
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(in_[0], STDIN_FILENO);
    dup2(out_[1], STDOUT_FILENO);
    close(in_[0]);
    close(out_[1]);
    fcntl(out_[0], F_SETFL, fcntl(out_[0], F_GETFL) | O_NONBLOCK);
  }
  ~PipedStdio() {
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
    if (in_[1] >= 0) close(in_[1]);
    if (out_[0] >= 0) close(out_[0]);
  }
  void type(std::string_view bytes) {
    if (write(in_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
  }
  void endInput() {
    close(in_[1]);
    in_[1] = -1;
  }
  // Nobody reads standard output any more.
  void closeOutput() {
    close(out_[0]);
    out_[0] = -1;
  }
  std::string output() {
    std::string text;
    char buf[4096];
    ssize_t n;
    while (out_[0] >= 0 && (n = read(out_[0], buf, sizeof buf)) > 0) text.append(buf, n);
    return text;
  }

 private:
  int in_[2];
  int out_[2];
  int savedIn_;
  int savedOut_;
};

using Keys = std::vector<std::string>;

// All the keys up to the end, and whether the end stays the end.
Keys keysUntilTheEnd(Terminal& terminal, bool& endStays) {
  Keys keys;
  while (std::optional<std::string> key = terminal.nextKey()) keys.push_back(*key);
  endStays = !terminal.nextKey() && !terminal.nextKey();
  return keys;
}

TEST(Terminal, PipedInputGivesItsKeysThenTheEnd) {
  struct Row {
    std::string_view input;
    Keys keys;
  };
  const Row rows[] = {
      {"hi\r\n\x1b[Aab", {"h", "i", "\r", extendedKey(Scan::Up), "a", "b"}},
      {"x\x1b", {"x", "\x1b"}},  // a lone Esc at the end is still the Esc key
      {"\xc3\xa9", {"\xc3\xa9"}},
      {"", {}},
  };
  for (const Row& r : rows) {
    Keys keys;
    bool endStays = false;
    {
      PipedStdio stdio;
      stdio.type(r.input);
      stdio.endInput();
      Terminal terminal(kModernProfile, 0);
      keys = keysUntilTheEnd(terminal, endStays);
    }
    SCOPED_TRACE(::testing::PrintToString(std::string(r.input)));
    EXPECT_EQ(keys, r.keys);
    EXPECT_TRUE(endStays);
  }
}

// Keys that come together are all handled before the screen goes out: one frame for them,
// then one for the next key that comes alone.
TEST(Terminal, KeysThatComeTogetherCostOneFrame) {
  std::string output;
  ScreenModel together, alone;
  {
    testing::SteppedWaitClock clock;
    PipedStdio stdio;
    clock.at(1000, [&stdio] { stdio.type("d"); });
    Terminal terminal(kModernProfile, 0);
    Console console(terminal, terminal);
    installConsole(&console);
    stdio.type("abc");
    for (int i = 0; i < 3; ++i) printText(waitKey());
    together = console.screen();
    printText(waitKey());
    alone = console.screen();
    console.present();
    installConsole(nullptr);
    output = stdio.output();
  }
  Frame first = renderFrame(nullptr, together, kModernProfile);
  EXPECT_EQ(output, first.bytes + renderFrame(&first.shown, alone, kModernProfile).bytes);
}

TEST(Terminal, ALoneEscSettlesByItsTimeoutWithTheInputOpen) {
  std::optional<std::string> esc;
  std::int64_t settledAt = 0;
  {
    testing::SteppedWaitClock clock;
    PipedStdio stdio;
    Terminal terminal(kBbsProfile, 0);
    stdio.type("\x1b");
    esc = terminal.nextKey();
    settledAt = clock.nowMs();
  }
  EXPECT_EQ(esc, "\x1b");
  EXPECT_EQ(settledAt, 1000);
}

// Over a slow link a key's bytes come apart: the key wait sleeps until the next byte or the
// moment the decoder settles what it holds, whatever the pauses.
TEST(Terminal, KeysSplitByPausesOnTheWay) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::int64_t, std::string_view>> typed;  // at ms, the bytes
    Keys keys;
  };
  const Row rows[] = {
      {"Esc, then [A half a second later", {{0, "\x1b"}, {500, "[A"}}, {extendedKey(Scan::Up)}},
      {"Esc, then [A a second and a half later", {{0, "\x1b"}, {1500, "[A"}}, {"\x1b", "[", "A"}},
      {"ESC [, then A five seconds later", {{0, "\x1b["}, {5000, "A"}}, {extendedKey(Scan::Up)}},
      {"a letter's two bytes three seconds apart", {{0, "\xc3"}, {3000, "\xa9"}}, {"\xc3\xa9"}},
      {"a title string whose end never comes", {{0, "\x1b]0;title"}, {1200, "x"}}, {"x"}},
      {"a title string whose end comes in time", {{0, "\x1b]0;ti"}, {900, "tle\x07x"}}, {"x"}},
  };
  for (const Row& r : rows) {
    Keys keys;
    {
      testing::SteppedWaitClock clock;
      PipedStdio stdio;
      for (const auto& [atMs, bytes] : r.typed) clock.at(atMs, [&stdio, b = bytes] { stdio.type(b); });
      clock.at(60'000, [&stdio] { stdio.endInput(); });
      Terminal terminal(kModernProfile, 0);
      bool endStays = false;
      keys = keysUntilTheEnd(terminal, endStays);
    }
    SCOPED_TRACE(r.what);
    EXPECT_EQ(keys, r.keys);
  }
}

// The caller gone ends the program at once: keys typed before it are not handed out.
std::optional<int> endOf(Terminal& terminal) {
  try {
    terminal.nextKey();
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

// No key for the idle limit's seconds, counted from the last key: the caller is gone.
TEST(Terminal, IdleLimitIsTheCallerGone) {
  std::optional<int> waited, again;
  std::optional<std::string> key;
  std::int64_t endedAt = 0;
  {
    testing::SteppedWaitClock clock;
    PipedStdio stdio;
    clock.at(1500, [&stdio] { stdio.type("k"); });
    Terminal terminal(kModernProfile, 2);
    key = terminal.nextKey();
    waited = endOf(terminal);
    endedAt = clock.nowMs();
    again = endOf(terminal);
  }
  EXPECT_EQ(key, "k");
  EXPECT_EQ(waited, 0);
  EXPECT_EQ(endedAt, 3500);
  EXPECT_EQ(again, 0);
}

TEST(Terminal, OutputNobodyReadsIsTheCallerGone) {
  std::optional<int> ended;
  {
    PipedStdio stdio;
    stdio.type("x");
    Terminal terminal(kModernProfile, 0);
    stdio.closeOutput();
    ScreenModel model;
    terminal.show(model);
    ended = endOf(terminal);
  }
  EXPECT_EQ(ended, 0);
}

// The modern profile undoes its modes; the BBS profile changed none, so that a BBS that drops
// the last bytes leaves nothing to undo. Both put the cursor under the lowest row that shows
// anything and end with SGR 0.
TEST(Terminal, RestoreIsWrittenOnceAndKeepsTheLastScreen) {
  struct Row {
    TerminalProfile profile;
    std::string_view restore;
  };
  const Row rows[] = {
      {kModernProfile, "\x1b[2H\x1b[?7h\x1b[0m"},
      {kBbsProfile, "\x1b[2H\x1b[0m"},
  };
  for (const Row& r : rows) {
    ScreenModel model;
    model.setColor(14, 1);
    model.printText("last screen");
    model.locate(3, 5);
    std::string output;
    {
      PipedStdio stdio;
      {
        Terminal terminal(r.profile, 0);
        terminal.show(model);
      }
      output = stdio.output();
    }
    std::string frame = renderFrame(nullptr, model, r.profile).bytes;
    ASSERT_EQ(output.substr(0, frame.size()), frame);
    EXPECT_EQ(output.substr(frame.size()), r.restore);
  }
}

// The program's way out: the last frame and the restore after it, and nothing more when the
// terminal goes.
TEST(Terminal, FinishSendsTheLastFrameWithTheRestore) {
  for (TerminalProfile profile : {kModernProfile, kBbsProfile}) {
    ScreenModel first, last;
    first.printText("first screen");
    last = first;
    last.locate(4, 1);
    last.printText("last screen");
    std::string output;
    {
      PipedStdio stdio;
      {
        Terminal terminal(profile, 0);
        terminal.show(first);
        terminal.finish(last);
      }
      output = stdio.output();
    }
    Frame shown = renderFrame(nullptr, first, profile);
    Frame finished = renderFrame(&shown.shown, last, profile);
    char buf[kRestoreRoom];
    HandBack at{true, false, last.cursorRow(), last.cursorColumn(), lowestRowShown(last)};
    EXPECT_EQ(output, shown.bytes + finished.bytes + std::string(buf, restoreBytes(buf, profile, at)));
  }
}

// Where the child stands to its terminal and the process groups around it.
enum class Group {
  // A process group of its own, which can stop, on a terminal that it does not control.
  kOwn,
  // The pseudo-terminal is its controlling terminal, so that a typed Ctrl-C raises SIGINT, and
  // its group is orphaned (it leads a session of its own), as under a BBS daemon or setsid.
  kOrphaned,
  // In a background group of the session that the pseudo-terminal controls, whose leader
  // brings it to the foreground on SIGUSR1, as a job-control shell does on fg.
  kBackground,
};

// A child process that runs a Terminal on a pseudo-terminal and waits for keys, so that the
// tests can type and send signals to it. Its exit status is ProgramEnd's, or 0 at the end.
class ChildOnPty {
 public:
  // A busy child does not wait for keys, as while the program works between two keys.
  explicit ChildOnPty(Group group, bool busy = false) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    slaveName_ = ptsname(master_);
    initial = settings();
    if (pipe(ready_) != 0) std::abort();
    std::fflush(stdout);
    pid_ = fork();
    if (pid_ == 0) runChild(group, busy);
    close(ready_[1]);
    for (int fd : {master_, ready_[0]}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  ~ChildOnPty() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(ready_[0]);
  }

  // Waits until the child shows its first screen and waits for keys.
  bool waitReady() {
    return pump([&] {
      char b;
      return read(ready_[0], &b, 1) == 1;
    });
  }
  // The terminal settings the child left on the pseudo-terminal.
  termios settings() {
    termios t{};
    int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(slave, &t);
    close(slave);
    return t;
  }
  void type(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::abort();
  }
  void signal(int sig) { kill(pid_, sig); }
  // Gives the pseudo-terminal a new size, as a terminal window does: the kernel sends SIGWINCH
  // to the group in the foreground.
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Whether the child is stopped now.
  bool stopped() {
    int status;
    return waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  bool waitStopped() {
    return pump([&] {
      int status;
      return waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status);
    });
  }
  bool waitOutput(std::string_view part, std::size_t times) {
    return pump([&] { return count(output, part) >= times; });
  }
  // Waits until the glyphs drawn, without the sequences between them, hold text.
  bool waitText(std::string_view text) {
    return pump([&] { return withoutSequences(output).find(text) != std::string::npos; });
  }
  // The exit status, or -1 when the child was ended by a signal.
  int waitExit() {
    pump([&] {
      int status;
      if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
      return true;
    });
    readOutput();
    return status_ == 1000 ? -1 : status_;
  }

  std::string output;
  // The pseudo-terminal's settings before the child started.
  termios initial{};

 private:
  [[noreturn]] void runChild(Group group, bool busy) {
    if (group == Group::kOwn)
      setpgid(0, 0);
    else
      setsid();
    int slave = open(slaveName_.c_str(), group == Group::kOwn ? O_RDWR | O_NOCTTY : O_RDWR);
    if (slave < 0) _exit(90);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    close(master_);
    close(ready_[0]);
    if (group == Group::kBackground) leadTheSession();
    runTerminal(busy);
  }

  // The session leader of Group::kBackground: runs the terminal in a child of its own group,
  // brings that group to the foreground on SIGUSR1, and ends with its status, or 77 if it
  // stopped.
  void leadTheSession() {
    static volatile sig_atomic_t toForeground = 0;
    struct sigaction onUsr1 {};
    onUsr1.sa_handler = [](int) { toForeground = 1; };
    sigaction(SIGUSR1, &onUsr1, nullptr);  // no SA_RESTART: waitpid returns to act on it
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      return;
    }
    setpgid(job, job);
    for (;;) {
      int status;
      if (waitpid(job, &status, WUNTRACED) == job) {
        if (WIFSTOPPED(status)) _exit(77);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
      }
      if (toForeground) {
        toForeground = 0;
        tcsetpgrp(STDIN_FILENO, job);
        kill(job, SIGCONT);
      }
    }
  }

  [[noreturn]] void runTerminal(bool busy) {
    int status = 0;
    try {
      Terminal terminal(kModernProfile, 0);
      ScreenModel model;
      model.printText("waiting");
      terminal.show(model);
      if (write(ready_[1], "r", 1) != 1) _exit(91);
      while (busy) pause();
      while (std::optional<std::string> key = terminal.nextKey()) {
        // Each key is echoed as the model would show it.
        model.printText(*key == "\r" ? std::string("<CR>") : *key);
        terminal.show(model);
      }
    } catch (const ProgramEnd& e) {
      status = e.status;
    }
    _exit(status);
  }

  void readOutput() {
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) output.append(buf, n);
  }

  // Reads the child's output until done() holds; gives up after a while so that a broken
  // terminal fails the test instead of hanging it.
  bool pump(const std::function<bool()>& done) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
      readOutput();
      if (done()) return true;
      pollfd fds[2] = {{master_, POLLIN, 0}, {ready_[0], POLLIN, 0}};
      // A hung-up descriptor is always ready: then sleep instead.
      if (poll(fds, 2, 10) > 0 && !(fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN))
        usleep(10'000);
    }
    return false;
  }

  int master_ = -1;
  int ready_[2] = {-1, -1};
  std::string slaveName_;
  pid_t pid_ = -1;
  int status_ = -1;
};

constexpr std::string_view kRestore = "\x1b[?7h\x1b[0m";

TEST(Terminal, RawModeWhileRunningAndRestoredAfterAnEndSignal) {
  struct Row {
    int signal;
    bool busy;
    int status;
  };
  // Waiting for a key or busy elsewhere, the end is the same.
  const Row rows[] = {{SIGINT, false, 130}, {SIGTERM, false, 143}, {SIGQUIT, false, 131},
                      {SIGHUP, false, 0},   {SIGINT, true, 130},   {SIGTERM, true, 143},
                      {SIGQUIT, true, 131}, {SIGHUP, true, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.signal) + (r.busy ? " busy" : " waiting"));
    ChildOnPty child(Group::kOwn, r.busy);
    termios before = child.initial;
    ASSERT_TRUE(child.waitReady());
    termios running = child.settings();
    EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(running.c_lflag & ISIG, 0u);
    EXPECT_EQ(running.c_oflag & OPOST, 0u);  // the renderer's CR LF go out as they are
    EXPECT_EQ(running.c_iflag & (ICRNL | IXON), 0u);
    child.signal(r.signal);
    EXPECT_EQ(child.waitExit(), r.status);
    termios after = child.settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(count(child.output, kRestore), 1u);
    EXPECT_EQ(child.output.substr(child.output.size() - kRestore.size()), kRestore);
    EXPECT_EQ(count(child.output, "\x1b[2J"), 1u);  // never cleared on the way out
  }
}

TEST(Terminal, TypedKeysArriveRawAndCtrlCOrCtrlBackslashEndsTheProgram) {
  // Ctrl-C is SIGINT, Ctrl-\ SIGQUIT, each typed on the controlling terminal.
  for (auto [key, status] : {std::pair{"\x03", 130}, std::pair{"\x1c", 131}}) {
    SCOPED_TRACE(status);
    ChildOnPty child(Group::kOrphaned);
    termios before = child.initial;
    ASSERT_TRUE(child.waitReady());
    // CR stays CR, Ctrl-S is a key and not flow control, nothing is echoed by the terminal.
    child.type("a\r\x13" "b");
    EXPECT_TRUE(child.waitText("a<CR>\xe2\x80\xbc" "b")) << ::testing::PrintToString(child.output);
    EXPECT_EQ(count(child.output, "a"), 2u);  // in "waiting" and the model's echo, no other
    child.type(key);
    EXPECT_EQ(child.waitExit(), status);
    EXPECT_EQ(count(child.output, kRestore), 1u);
    termios after = child.settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

// Under a BBS daemon, telnetd or setsid the program's process group is orphaned: the kernel
// discards the stop of a Ctrl-Z, so the program must not hand the terminal back for it.
TEST(Terminal, CtrlZInAnOrphanedGroupKeepsRawModeAndTheScreen) {
  ChildOnPty child(Group::kOrphaned);
  ASSERT_TRUE(child.waitReady());
  child.type("a");
  ASSERT_TRUE(child.waitText("waitinga"));
  std::size_t shownBefore = child.output.size();
  // A key typed just before the Ctrl-Z, and one after it, in one write.
  child.type("b\x1a" "c");
  EXPECT_TRUE(child.waitText("waitingabc")) << ::testing::PrintToString(child.output);
  // Still raw: the next key comes alone, without Enter, and the terminal echoes nothing.
  child.type("d");
  EXPECT_TRUE(child.waitText("waitingabcd")) << ::testing::PrintToString(child.output);
  termios running = child.settings();
  EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(running.c_iflag & ICRNL, 0u);
  // Nothing was restored, nothing drawn again: only the keys' echoes went out.
  std::string_view after = std::string_view(child.output).substr(shownBefore);
  EXPECT_EQ(count(after, kRestore), 0u);
  EXPECT_EQ(count(after, "\x1b[2J"), 0u);
  EXPECT_EQ(count(after, "b"), 1u);
  child.type("\x03");
  EXPECT_EQ(child.waitExit(), 130);
  EXPECT_EQ(count(child.output, kRestore), 1u);
}

TEST(Terminal, TtinAndTtouNeverStopTheProgram) {
  // In a group that can stop, where their default action would stop it.
  ChildOnPty child(Group::kOwn);
  ASSERT_TRUE(child.waitReady());
  child.signal(SIGTTIN);
  child.signal(SIGTTOU);
  child.type("k");
  EXPECT_TRUE(child.waitText("waitingk"));
  EXPECT_FALSE(child.stopped());
  EXPECT_EQ(child.settings().c_lflag & (ICANON | ECHO), 0u);
  child.signal(SIGTERM);
  EXPECT_EQ(child.waitExit(), 143);
}

// Started in the background of a job-control shell (qcar &), the program neither stops nor
// takes the shell's terminal; fg gives it raw mode and its screen.
TEST(Terminal, InTheBackgroundItWaitsForTheForegroundWithoutStopping) {
  ChildOnPty child(Group::kBackground);
  termios before = child.initial;
  ASSERT_TRUE(child.waitReady());
  termios waiting = child.settings();
  EXPECT_EQ(waiting.c_lflag, before.c_lflag);
  EXPECT_EQ(waiting.c_iflag, before.c_iflag);
  child.signal(SIGUSR1);
  EXPECT_TRUE(child.waitOutput("\x1b[2J", 2));
  EXPECT_EQ(child.settings().c_lflag & (ICANON | ECHO), 0u);
  child.type("k");
  EXPECT_TRUE(child.waitText("waitingk"));
  child.type("\x03");
  EXPECT_EQ(child.waitExit(), 130);
  EXPECT_EQ(child.settings().c_lflag, before.c_lflag);
}

TEST(Terminal, StopRestoresAndContinueRedraws) {
  ChildOnPty child(Group::kOwn);
  termios before = child.initial;
  ASSERT_TRUE(child.waitReady());
  child.signal(SIGTSTP);
  ASSERT_TRUE(child.waitStopped());
  EXPECT_TRUE(child.waitOutput(kRestore, 1));
  EXPECT_EQ(child.settings().c_lflag, before.c_lflag);
  child.signal(SIGCONT);
  // Back in raw mode, the whole screen drawn again.
  EXPECT_TRUE(child.waitOutput("\x1b[2J", 2));
  EXPECT_EQ(child.settings().c_lflag & (ICANON | ECHO), 0u);
  child.type("k");
  EXPECT_TRUE(child.waitText("k"));
  child.signal(SIGTERM);
  EXPECT_EQ(child.waitExit(), 143);
  EXPECT_EQ(count(child.output, kRestore), 2u);
}

// A window made smaller and larger again has lost rows and columns of the screen: a resize
// draws the whole screen again, and the program runs on in raw mode.
TEST(Terminal, AResizedTerminalIsDrawnAgain) {
  ChildOnPty child(Group::kOrphaned);
  ASSERT_TRUE(child.waitReady());
  child.resize(20, 60);
  child.resize(25, 80);
  EXPECT_TRUE(child.waitOutput("\x1b[2J", 2)) << ::testing::PrintToString(child.output);
  EXPECT_EQ(child.settings().c_lflag & (ICANON | ECHO), 0u);
  child.type("k");
  EXPECT_TRUE(child.waitText("waitingk"));
  child.type("\x03");
  EXPECT_EQ(child.waitExit(), 130);
}

// --charset=auto with a locale that names no character set asks the terminal: a two-byte
// UTF-8 character in column 1, then where the cursor went. The answer decides; none keeps
// CP437; keys typed around the answer stay keys.
TEST(Terminal, AskedForItsCharsetTheTerminalAnswersWithTheCursor) {
  struct Row {
    const char* what;
    std::optional<std::string_view> reply;  // none: the terminal never answers
    Charset charset;
    Keys keys;
  };
  const Row rows[] = {
      {"one column on", "\x1b[7;2R", Charset::Utf8, {}},
      {"two columns on", "\x1b[7;3R", Charset::Cp437, {}},
      {"an answer of nonsense", "\x1b[7;9R", Charset::Cp437, {}},
      {"keys around the answer", "ab\x1b[12;2Rc", Charset::Utf8, {"a", "b", "c"}},
      {"no answer", std::nullopt, Charset::Cp437, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR);
      dup2(fd, STDIN_FILENO);
      dup2(fd, STDOUT_FILENO);
      close(fd);
      close(master);
      // A terminal that never answers: the half second passes at once.
      std::optional<testing::SteppedWaitClock> clock;
      if (!r.reply) clock.emplace();
      int status = 0;
      {
        Terminal terminal(kBbsProfile, 0);
        terminal.askCharset();
        status = terminal.charset() == Charset::Utf8 ? 10 : 11;
        Keys keys;
        for (std::size_t i = 0; i < r.keys.size(); ++i)
          keys.push_back(terminal.nextKey().value_or(""));
        if (keys != r.keys) status = 20;
      }
      _exit(status);
    }
    // The question, then the answer, as a terminal gives it.
    std::string asked;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (asked.find("\x1b[6n") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp) {
      pollfd out{master, POLLIN, 0};
      if (poll(&out, 1, 10) <= 0) continue;
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      asked.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_NE(asked.find("\r\xc3\xa9\x1b[6n"), std::string::npos)
        << ::testing::PrintToString(asked);
    if (r.reply) {
      auto size = static_cast<ssize_t>(r.reply->size());
      ASSERT_EQ(write(master, r.reply->data(), r.reply->size()), size);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), r.charset == Charset::Utf8 ? 10 : 11);
  }
}

#ifdef F_GETPIPE_SZ
// Makes the pipe whose reading end this is as small as the system allows (a page), and gives
// how much it holds now.
int shrinkPipe(int readEnd) {
  fcntl(readEnd, F_SETPIPE_SZ, 1);
  return fcntl(readEnd, F_GETPIPE_SZ);
}

// In a forked child: no keys (standard input ends at once) and the screen into the pipe.
void screenIntoPipe(const int (&out)[2]) {
  int null = open("/dev/null", O_RDONLY);
  dup2(null, STDIN_FILENO);
  dup2(out[1], STDOUT_FILENO);
  close(out[0]);
}
#endif

// A BBS that stops reading the program's pty, then ends it with a signal: the frame on its way
// and the restore cannot be written, and the program must end all the same.
TEST(Terminal, AnEndSignalEndsTheProgramWhileNobodyReadsItsOutput) {
#ifndef F_GETPIPE_SZ
  GTEST_SKIP() << "no way to learn a pipe's size here";
#else
  for (auto [sig, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 0}}) {
    SCOPED_TRACE(sig);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The child's first frame, bigger than the pipe, fills it to its last byte and waits in the
    // write that did so.
    int capacity = shrinkPipe(out[0]);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      screenIntoPipe(out);
      // The restore's two seconds of patience pass at once.
      testing::SteppedWaitClock clock;
      Terminal terminal(kModernProfile, 0);
      // Every cell changes from one frame to the next, in 3-byte glyphs: each frame is bigger
      // than a page.
      ScreenModel frames[2];
      for (int f = 0; f < 2; ++f)
        for (int row = 1; row <= 24; ++row)
          frames[f].printText(std::string(80, f == 0 ? '\xc4' : '\xcd'));
      for (int f = 0;; f ^= 1) terminal.show(frames[f]);
    }
    close(out[1]);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int queued = 0;
    while ((ioctl(out[0], FIONREAD, &queued) != 0 || queued < capacity) &&
           std::chrono::steady_clock::now() < giveUp)
      usleep(1000);
    EXPECT_EQ(queued, capacity) << "the child never filled the pipe";
    kill(pid, sig);
    int wstatus = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < giveUp) {
      ended = waitpid(pid, &wstatus, WNOHANG) == pid;
      if (!ended) usleep(1000);
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "still writing to a pipe nobody reads";
    if (ended) {
      EXPECT_TRUE(WIFEXITED(wstatus));
      EXPECT_EQ(WEXITSTATUS(wstatus), status);
    }
    close(out[0]);
  }
#endif
}

// An end signal that cuts a frame short: the terminal may still show the rows of the screen
// before it below what came of the new one, so the cursor goes under the taller of the two,
// even when the new screen is the shorter.
TEST(Terminal, AnEndSignalThatCutsAShorterFrameLeavesTheCursorUnderTheTallerScreen) {
#ifndef F_GETPIPE_SZ
  GTEST_SKIP() << "no way to learn a pipe's size here";
#else
  // The tall screen: rows 1-20. The short one: rows 1-8 of glyphs in colours that change at
  // every cell, so that its frame is larger than the pipe holds.
  ScreenModel tall;
  for (int row = 1; row <= 20; ++row) tall.printLine("row " + std::to_string(row));
  ScreenModel shorter = tall;
  shorter.clearScreen();
  for (int cell = 0; cell < 8 * 80; ++cell) {
    shorter.setColor(cell % 2 == 0 ? 9 : 12, 0);
    shorter.putGlyph('\xDB');
  }
  std::string first = renderFrame(nullptr, tall, kModernProfile).bytes;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  int capacity = shrinkPipe(out[0]);
  ASSERT_GT(first.size() + renderFrame(&tall, shorter, kModernProfile).bytes.size(),
            static_cast<std::size_t>(capacity));
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    screenIntoPipe(out);
    Terminal terminal(kModernProfile, 0);
    terminal.show(tall);
    terminal.show(shorter);
    _exit(0);
  }
  close(out[1]);
  // Nothing is read until the child waits in a write to the full pipe: the first frame is in
  // it whole, the second stuck on its way.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string waitsIn;
  while (waitsIn.find("pipe_write") == std::string::npos &&
         std::chrono::steady_clock::now() < giveUp) {
    usleep(1000);
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::getline(wchan, waitsIn);
    if (!wchan && waitsIn.empty()) break;
  }
  if (waitsIn.find("pipe_write") == std::string::npos) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    GTEST_SKIP() << "no way to see here that the child waits in a write";
  }
  kill(pid, SIGTERM);
  // Read on, so that the restore gets through, up to the end.
  std::string output;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    output.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(output.substr(0, first.size()), first);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  // The scroll region off and the cursor shown, in case the frame had changed them, then
  // column 1 of row 21.
  std::string_view restore = "\x1b[r\x1b[?25h\x1b[21H\x1b[?7h\x1b[0m";
  ASSERT_GE(output.size(), restore.size());
  EXPECT_EQ(output.substr(output.size() - restore.size()), restore)
      << ::testing::PrintToString(output.substr(output.size() - 40));
#endif
}

// Makes every fcntl F_SETFL of this process, and every pipe2 that asks for O_NONBLOCK, fail
// with EPERM, as a sandbox may; false where that cannot be done here.
bool refuseNonBlockingModes() {
#if defined(__linux__) && defined(__NR_fcntl) && defined(__NR_pipe2) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETFL, 3, 4),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pipe2, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_NONBLOCK, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return false;
#endif
}

// Where the pipe that wakes a wait cannot be made non-blocking, the waits must not block on it:
// keys still come, and an end signal still ends the program with the terminal restored.
TEST(Terminal, KeysAndSignalsWithAWakePipeThatStaysBlocking) {
  int keys[2], out[2], told[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(told), 0);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(keys[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    for (int fd : {keys[0], keys[1], out[0], out[1], told[0]}) close(fd);
    if (!refuseNonBlockingModes()) _exit(77);
    Terminal terminal(kModernProfile, 0);
    ScreenModel model;
    model.printText("waiting");
    terminal.show(model);
    std::string typed;
    for (int i = 0; i < 2; ++i) typed += terminal.nextKey().value_or("");
    if (typed != "ab") _exit(90);
    if (write(told[1], "r", 1) != 1) _exit(91);
    try {
      terminal.nextKey();
    } catch (const ProgramEnd& end) {
      _exit(end.status);
    }
    _exit(92);
  }
  close(keys[0]);
  close(out[1]);
  close(told[1]);
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  ASSERT_EQ(write(keys[1], "ab", 2), 2);
  // Waits up to 20 seconds for the child to say it has the keys, then to end.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string output;
  auto drain = [&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) output.append(buf, n);
  };
  pollfd ready{told[0], POLLIN, 0};
  bool gotKeys = false;
  while (!gotKeys && std::chrono::steady_clock::now() < giveUp) {
    drain();
    gotKeys = poll(&ready, 1, 10) > 0;
  }
  int status = 0;
  bool ended = waitpid(pid, &status, WNOHANG) == pid;
  if (gotKeys && !ended) kill(pid, SIGTERM);
  while (!ended && std::chrono::steady_clock::now() < giveUp) {
    drain();
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(1000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  drain();
  for (int fd : {keys[1], out[0], told[0]}) close(fd);
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no seccomp filter may be set here";
  EXPECT_TRUE(gotKeys) << "the keys never came: the wait hung";
  ASSERT_TRUE(ended) << "still waiting after SIGTERM";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_EQ(count(output, kRestore), 1u) << ::testing::PrintToString(output);
}

}  // namespace
}  // namespace qcar
