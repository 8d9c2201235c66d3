// Raw mode through termios, kept where the signal handlers reach it, and the window size.
#include "terminal/terminal_modes.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qcar {
namespace {

// gSaved holds the modes found, and gRaw ours.
volatile sig_atomic_t gHaveSaved = 0;
// Raw mode is on: gSaved must be put back.
volatile sig_atomic_t gRawOn = 0;
termios gSaved;
termios gRaw;

}  // namespace

bool takeTerminalModes() {
  gHaveSaved = 0;
  gRawOn = 0;
  // tcgetattr is isatty's own test: a keyboard whose modes can be read is a terminal.
  bool keyboardIsTerminal = tcgetattr(STDIN_FILENO, &gSaved) == 0;
  if (keyboardIsTerminal) {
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
  }
  return keyboardIsTerminal;
}

void enterRawMode() {
  if (gHaveSaved && !gRawOn && inForeground() && tcsetattr(STDIN_FILENO, TCSANOW, &gRaw) == 0)
    gRawOn = 1;
}

void leaveRawMode() {
  if (gRawOn) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  gRawOn = 0;
}

void forgetTerminalModes() {
  gHaveSaved = 0;
  gRawOn = 0;
}

int windowRows() {
  winsize size{};
  return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_row : -1;
}

bool inForeground() {
  pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

}  // namespace qcar
