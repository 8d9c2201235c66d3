// qcar: puts a tagline under a BBS message. Reads the program's own options, then runs on the
// real terminal.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/caller_name.h"
#include "console/console.h"
#include "flow/driver.h"
#include "flow/options.h"
#include "output/message_tag.h"
#include "settings/settings.h"
#include "system/command_tail.h"
#include "system/run_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_charset.h"
#include "terminal/terminal_profile.h"
#include "text/cp437.h"

namespace {

constexpr int kUsageStatus = 64;

// A standard descriptor that the caller closed would go to the next file the program opens: the
// terminal's wake pipe would become the keyboard (a lister that waits for ever, or reads its own
// screen as keys), a tagline file the screen. Each closed one is /dev/null instead: no keys, as
// at the end of the input, and nowhere to draw.
void openClosedStandardDescriptors() {
  // One look at all three: poll marks a closed descriptor POLLNVAL, and waits for nothing.
  pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  bool polled = poll(standard, 3, 0) >= 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    bool closed = polled ? (standard[fd].revents & POLLNVAL) != 0
                         : fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    if (!closed) continue;
    // The lowest free descriptor: this one, as those below it are open.
    int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  openClosedStandardDescriptors();
  // A file-size limit is a full disk here: the write fails and becomes error 61 instead of
  // killing the program halfway through a line.
  std::signal(SIGXFSZ, SIG_IGN);
  qcar::ParsedOptions parsed = qcar::parseOptions({argv + 1, argv + argc});
  if (!parsed.complaint.empty()) {
    std::fprintf(stderr, "%s\n%s\n", parsed.complaint.c_str(), qcar::kUsageLine);
    return kUsageStatus;
  }
  const qcar::Options& options = parsed.options;
  if (options.version) {
    // The version comes from the build (CMake's project version); the screens keep the texts
    // of the program they re-create.
    std::puts("qcar " QCAR_VERSION " (Quipcarouselle v1.06, tearline v1.6)");
    return 0;
  }
  qcar::setCommandArguments(options.help ? std::vector<std::string>{"/?"} : options.tail);

  // Given, or the locale's and TERM's; where they cannot tell, the terminal is asked (never when
  // --charset is given, as a BBS does).
  std::optional<qcar::Charset> chosen = options.charset == "utf8"    ? qcar::Charset::Utf8
                                        : options.charset == "cp437" ? qcar::Charset::Cp437
                                                                     : qcar::charsetFromLocale();
  if (!options.tagCharset.empty())
    qcar::runState.tagCharset =
        options.tagCharset == "utf8" ? qcar::Charset::Utf8 : qcar::Charset::Cp437;
  qcar::setConfigFile(options.configFile);
  qcar::setDoorMode(options.door);
  qcar::setMessageFile(options.messageFile);
  qcar::RunOutcome outcome;
  {
    qcar::Terminal terminal(qcar::profileFor(chosen.value_or(qcar::Charset::Cp437)),
                            options.idleSeconds);
    if (!chosen) terminal.askCharset();
    qcar::runState.terminalCharset = terminal.charset();
    // The name is cleaned in its own charset, by the line rule (see cleanCallerName).
    if (options.caller) qcar::setCallerName(qcar::cleanCallerName(*options.caller));
    qcar::Console console(terminal, terminal);
    qcar::installConsole(&console);
    outcome = qcar::runQcar();
    terminal.finish(console.screen());
    qcar::installConsole(nullptr);
  }
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  return outcome.status;
}
