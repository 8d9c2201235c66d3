// The end-to-end tests' helper: the flows of the in-process screen tests, the screen the model
// shows at each of their key waits, the same form read from a tmux capture, and a relay that
// shows CP437 in a UTF-8 pane as a BBS terminal does.
//   qcar_screens list                     each flow's name
//   qcar_screens files FLOW DIR           writes the flow's files into DIR, prints its tail
//   qcar_screens keys FLOW                each key, as the hex of its bytes, one a line
//   qcar_screens expect FLOW PROFILE DIR [ROWS]
//                                         writes DIR/N, the screen while qcar waits after N
//                                         keys, for every N the flow waits at, on a terminal
//                                         of ROWS rows (25 by default)
//   qcar_screens seen PROFILE ROW COLUMN [EXPECTED]
//                                         the same form of a `tmux capture-pane -p -e -N` on
//                                         standard input, the cursor at ROW, COLUMN
//   qcar_screens bbs RAW COMMAND...       runs COMMAND on a pseudo-terminal of its own, its
//                                         CP437 output shown as UTF-8, a copy kept in RAW
// PROFILE is bbs or modern. A screen's form: per row its 80 glyphs, a bar, then per cell its
// foreground (a base-32 digit, "-" for a blank, which shows only its background) and its
// background; then the cursor. A capture leaves out the blanks that an erase left at the end
// of a row, whatever their background: with the form EXPECTED names, such a blank takes the
// background that form has there (tmux shows it; the tests' own terminal checks it).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#ifdef __APPLE__
#include <util.h>
#else
#include <pty.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/screen_flows.h"
#include "terminal/ansi_colours.h"
#include "terminal/renderer.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

using qcar::Cell;
using qcar::ScreenModel;
using qcar::testing::Flow;

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";

// One cell as a person sees it: its glyph's UTF-8 bytes and its colours.
struct Seen {
  std::string glyph = " ";
  int foreground = 7;
  int background = 0;
};

std::string form(const std::vector<Seen>& cells, int row, int column) {
  std::string out;
  for (int r = 0; r < 25; ++r) {
    std::string colours;
    for (int c = 0; c < 80; ++c) {
      const Seen& s = cells[r * 80 + c];
      out += s.glyph;
      colours += s.glyph == " " ? '-' : kDigits[s.foreground & 31];
      colours += static_cast<char>('0' + (s.background & 7));
    }
    out += "|" + colours + "\n";
  }
  return out + "cursor " + std::to_string(row) + " " + std::to_string(column) + "\n";
}

// The tests' 45 numbered taglines with all but line 33 commented out: a random choice by the
// real program, whose seed a test cannot set, can only take that line; the lister still lists
// them all.
const std::vector<Flow>& flows() {
  static const std::vector<Flow> all = [] {
    std::string taglines;
    for (int i = 1; i <= 45; ++i)
      taglines += (i == 33 ? "" : ";") + std::string("Tagline number ") + std::to_string(i) + "\r\n";
    return qcar::testing::screenFlows(taglines, "number 33");
  }();
  return all;
}

// A flow for a real terminal must end by itself: a pane's input never ends, so a run that
// waits for one more key would wait for ever.
std::optional<Flow> flowNamed(const std::string& name) {
  for (const Flow& flow : flows()) {
    if (flow.name != name) continue;
    qcar::testing::ReplayDisplay display(qcar::testing::kTerminalSetups[2]);
    qcar::testing::ScriptedRun run = qcar::testing::runFlow(flow, display);
    if (run.ranOutOfKeys || run.keysLeft > 0) {
      std::fprintf(stderr, "qcar_screens: %s does not end by itself after its last key\n",
                   name.c_str());
      return std::nullopt;
    }
    return flow;
  }
  std::fprintf(stderr, "qcar_screens: no flow %s\n", name.c_str());
  return std::nullopt;
}

qcar::TerminalProfile profileNamed(const std::string& name) {
  return name == "bbs" ? qcar::kBbsProfile : qcar::kModernProfile;
}

// One run of the flow gives every screen: the last one shown after each number of keys. The
// last of all stays once the run has ended, with the cursor where the restore put it, under
// the screen (the whole screen a row up when there was no row under it).
int expect(const Flow& flow, const qcar::TerminalProfile& profile, const std::string& dir) {
  qcar::testing::TerminalSetup setup{profile, qcar::testing::TestTerminal::Habit::Strict, ""};
  int rows = qcar::testing::TestTerminal(profile).rows();
  qcar::testing::ReplayDisplay display(setup);
  qcar::testing::runFlow(flow, display);
  std::map<std::size_t, const ScreenModel*> shownAfter;
  for (const auto& frame : display.frames) shownAfter[frame.keysRead] = &frame.screen;
  display.restore();
  for (const auto& [keys, shown] : shownAfter) {
    bool last = keys == shownAfter.rbegin()->first;
    int up = last ? display.terminal.scrolls : 0;
    std::vector<Seen> cells(25 * 80);
    for (int r = 1; r + up <= rows; ++r)
      for (int c = 1; c <= 80; ++c) {
        const Cell& cell = shown->cell(r + up, c);
        Seen& s = cells[(r - 1) * 80 + (c - 1)];
        if (profile.charset == qcar::Charset::Utf8)
          s.glyph = cell.ch == qcar::kWideRightHalf ? "" : qcar::utf8Of(cell.ch);
        else
          s.glyph = qcar::cp437ToUtf8(
              cell.ch == qcar::kWideRightHalf ? ' ' : qcar::cp437CellByte(cell.ch));
        s.foreground = cell.foreground;
        s.background = cell.background;
        // The cell the BBS profile never writes, where a terminal that wraps at once would
        // scroll: a glyph there does not show.
        if (profile.wrapsAtOnce && display.terminal.lastCell(r + up, c)) s.glyph = " ";
      }
    std::ofstream out(dir + "/" + std::to_string(keys), std::ios::binary | std::ios::trunc);
    if (last)
      out << form(cells, display.terminal.row, display.terminal.column);
    else
      out << form(cells, shown->cursorRow(), shown->cursorColumn());
    if (!out) return 1;
  }
  return 0;
}

// The SGR parameters tmux writes in a capture; the terminal's own colours are grey on black.
void takeSgr(const std::string& params, int& ansiForeground, bool& bright, bool& bold,
             bool& blink, int& ansiBackground) {
  std::vector<int> n;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = params.find(';', start);
    n.push_back(std::atoi(params.substr(start, end - start).c_str()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < n.size(); ++i) {
    int p = n[i];
    if (p == 0) ansiForeground = 7, ansiBackground = 0, bright = bold = blink = false;
    if (p == 1) bold = true;
    if (p == 22) bold = false;
    if (p == 5) blink = true;
    if (p == 25) blink = false;
    if (p >= 30 && p <= 37) ansiForeground = p - 30, bright = false;
    if (p == 39) ansiForeground = 7, bright = false;
    if (p >= 90 && p <= 97) ansiForeground = p - 90, bright = true;
    if (p >= 40 && p <= 47) ansiBackground = p - 40;
    if (p == 49) ansiBackground = 0;
    if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
      int colour = n[i + 2];
      if (p == 38) ansiForeground = colour & 7, bright = colour >= 8;
      else ansiBackground = colour & 7;
      i += 2;
    }
  }
}

// The background of each blank cell of a screen's form; -1 for a glyph.
std::vector<int> blankBackgrounds(const std::string& path) {
  std::vector<int> backgrounds(25 * 80, -1);
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (int r = 0; r < 25 && std::getline(in, line); ++r) {
    std::size_t bar = line.rfind('|');
    if (bar == std::string::npos || line.size() - bar - 1 < 160) continue;
    for (int c = 0; c < 80; ++c)
      if (line[bar + 1 + 2 * c] == '-') backgrounds[r * 80 + c] = line[bar + 2 + 2 * c] - '0';
  }
  return backgrounds;
}

int seen(const qcar::TerminalProfile& profile, int row, int column, const std::string& expected) {
  std::string capture((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<Seen> cells(25 * 80);
  // How many cells of each row the capture gave.
  std::vector<int> given(25, 0);
  int r = 0;
  int c = 0;
  int foreground = 7, background = 0;
  bool bright = false, bold = false, blink = false;
  for (std::size_t i = 0; i < capture.size() && r < 25;) {
    auto b = static_cast<unsigned char>(capture[i]);
    // The colours carry on into the next line: tmux writes only where they change.
    if (b == '\n') {
      ++r;
      c = 0;
      ++i;
      continue;
    }
    if (b == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t k = i + 2;
      while (k < capture.size() && (capture[k] < 0x40 || capture[k] > 0x7E)) ++k;
      if (k < capture.size() && capture[k] == 'm')
        takeSgr(capture.substr(i + 2, k - i - 2), foreground, bright, bold, blink, background);
      i = k + 1;
      continue;
    }
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    std::string g = capture.substr(i, length);
    i += length;
    if (c < 80) {
      bool lit = bright || (profile.brightByBold && bold);
      cells[r * 80 + c] = {g, qcar::dosColour(foreground) + (lit ? 8 : 0) + (blink ? 16 : 0),
                           qcar::dosColour(background)};
      given[r] = c + 1;
    }
    ++c;
  }
  if (!expected.empty()) {
    std::vector<int> backgrounds = blankBackgrounds(expected);
    for (int r = 0; r < 25; ++r)
      for (int c = given[r]; c < 80; ++c)
        if (backgrounds[r * 80 + c] >= 0) cells[r * 80 + c].background = backgrounds[r * 80 + c];
  }
  std::fputs(form(cells, row, column).c_str(), stdout);
  return 0;
}

// A BBS between the caller and qcar: qcar on a pseudo-terminal of its own, what it sends shown
// in this UTF-8 terminal as a BBS terminal shows CP437, the keys passed through unchanged.
int bbs(const char* rawPath, char** command) {
  std::FILE* raw = std::fopen(rawPath, "wb");
  if (!raw) return 1;
  termios saved{};
  bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios keys = saved;
    cfmakeraw(&keys);
    tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  }
  // The caller's window size, as a BBS passes it on; 80x25 where there is none.
  winsize size{25, 80, 0, 0};
  winsize caller{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &caller) == 0 && caller.ws_row > 0) size = caller;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  bool inputOpen = true;
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, static_cast<short>(inputOpen ? POLLIN : 0), 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    char buf[4096];
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0)
        (void)!write(master, buf, static_cast<std::size_t>(n));
      else
        inputOpen = false;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // qcar has ended: its side of the terminal is closed
      std::fwrite(buf, 1, static_cast<std::size_t>(n), raw);
      std::string shown;
      for (ssize_t k = 0; k < n; ++k) {
        auto b = static_cast<unsigned char>(buf[k]);
        if (b < 0x80)
          shown += static_cast<char>(b);
        else
          shown += qcar::cp437ToUtf8(b);
      }
      (void)!write(STDOUT_FILENO, shown.data(), shown.size());
    }
  }
  std::fclose(raw);
  int status = 0;
  waitpid(child, &status, 0);
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "list") {
    for (const Flow& flow : flows()) std::printf("%s\n", flow.name.c_str());
    return 0;
  }
  if (args.size() == 3 && args[0] == "files") {
    std::optional<Flow> flow = flowNamed(args[1]);
    if (!flow) return 1;
    for (const auto& [name, bytes] : flow->files) {
      std::ofstream out(args[2] + "/" + name, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    std::printf("%s\n", flow->tail.c_str());
    return 0;
  }
  if (args.size() == 2 && args[0] == "keys") {
    std::optional<Flow> flow = flowNamed(args[1]);
    if (!flow) return 1;
    for (const std::string& key : flow->keys) {
      for (unsigned char b : key) std::printf("%02x ", b);
      std::printf("\n");
    }
    return 0;
  }
  if ((args.size() == 4 || args.size() == 5) && args[0] == "expect") {
    std::optional<Flow> flow = flowNamed(args[1]);
    if (!flow) return 1;
    qcar::TerminalProfile profile = profileNamed(args[2]);
    if (args.size() == 5) profile.rows = std::stoi(args[4]);
    return expect(*flow, profile, args[3]);
  }
  if ((args.size() == 4 || args.size() == 5) && args[0] == "seen")
    return seen(profileNamed(args[1]), std::stoi(args[2]), std::stoi(args[3]),
                args.size() == 5 ? args[4] : "");
  if (args.size() >= 3 && args[0] == "bbs") return bbs(argv[2], argv + 3);
  std::fputs("usage: qcar_screens list | files FLOW DIR | keys FLOW | "
             "expect FLOW PROFILE DIR [ROWS] | seen PROFILE ROW COLUMN [EXPECTED] | "
             "bbs RAW COMMAND...\n",
             stderr);
  return 64;
}
