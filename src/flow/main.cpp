// qcar: puts a tagline under a BBS message. Reads the program's own options, then runs on the
// real terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/caller_name.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/environment.h"
#include "console/terminal.h"
#include "console/terminal_profile.h"
#include "flow/driver.h"
#include "settings/settings.h"

namespace {

constexpr int kUsageStatus = 64;

void usage() {
  std::fputs(
      "usage: qcar [--charset=auto|utf8|cp437] [--idle=SECONDS] [--config=FILE] "
      "[--caller=NAME] [--door] [--help] [--version] [/switches...]\n",
      stderr);
}

bool parseSeconds(std::string_view text, int& seconds) {
  if (text.empty() || text.size() > 6) return false;
  seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    seconds = seconds * 10 + (c - '0');
  }
  return true;
}

// A standard descriptor that the caller closed would go to the next file the program opens: the
// terminal's wake pipe would become the keyboard (a lister that waits for ever, or reads its own
// screen as keys), a tagline file the screen. Each closed one is /dev/null instead: no keys, as
// at the end of the input, and nowhere to draw.
void openClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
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
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string charset = "auto";
  int idleSeconds = 0;
  std::string configFile;
  std::string caller;
  bool help = false;
  bool door = false;
  std::size_t first = 0;
  for (; first < arguments.size(); ++first) {
    std::string_view option = arguments[first];
    if (option.substr(0, 2) != "--") break;
    if (option == "--") {
      ++first;
      break;
    }
    if (option == "--help") {
      help = true;
    } else if (option == "--door") {
      door = true;
    } else if (option == "--version") {
      std::puts("qcar 1.06 (Quipcarouselle v1.06, tearline v1.6)");
      return 0;
    } else if (option.substr(0, 10) == "--charset=") {
      charset = option.substr(10);
      if (charset != "auto" && charset != "utf8" && charset != "cp437") {
        usage();
        return kUsageStatus;
      }
    } else if (option.substr(0, 7) == "--idle=") {
      if (!parseSeconds(option.substr(7), idleSeconds)) {
        usage();
        return kUsageStatus;
      }
    } else if (option.substr(0, 9) == "--config=") {
      // A native path, as the sysop's shell or BBS gives it: none of the DOS name rules.
      configFile = option.substr(9);
      if (configFile.empty()) {
        usage();
        return kUsageStatus;
      }
    } else if (option.substr(0, 9) == "--caller=") {
      caller = option.substr(9);
    } else {
      usage();
      return kUsageStatus;
    }
  }
  if (help)
    qcar::setCommandArguments({"/?"});
  else
    qcar::setCommandArguments({arguments.begin() + static_cast<long>(first), arguments.end()});

  qcar::Charset chosen = charset == "utf8"    ? qcar::Charset::Utf8
                         : charset == "cp437" ? qcar::Charset::Cp437
                                              : qcar::detectCharset();
  qcar::setConfigFile(configFile);
  qcar::setDoorMode(door);
  // The name comes as the caller's keys would: in the terminal's character set.
  qcar::setCallerName(qcar::cleanCallerName(caller, chosen));
  qcar::RunOutcome outcome;
  {
    qcar::Terminal terminal(qcar::profileFor(chosen), idleSeconds);
    qcar::Console console(terminal, terminal);
    qcar::installConsole(&console);
    outcome = qcar::runQcar();
    console.present();
    qcar::installConsole(nullptr);
  }
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  return outcome.status;
}
