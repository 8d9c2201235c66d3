// Tests of the terminal: frames replayed on a terminal of the tests' own, the charset choice,
// keys through pipes, and the restore on the way out, signals included.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/run_error.h"

namespace qcar {
namespace {

// ANSI colour index to DOS colour: ANSI counts red-green-blue, DOS blue-green-red.
constexpr int kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal of the tests' own: it shows what the renderer sends, knows only the sequences the
// renderer may use, and fails the test on anything else.
class TestTerminal {
 public:
  struct Shown {
    char32_t glyph = 0;  // 0: never drawn
    int foreground = -1;
    int background = -1;
  };

  explicit TestTerminal(Charset charset) : charset_(charset) {}

  void play(std::string_view bytes) {
    bool rang = false;
    for (std::size_t i = 0; i < bytes.size();) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == '\a') {
        ++bells;
        rang = true;
        ++i;
        continue;
      }
      if (rang) ADD_FAILURE() << "output after the bell at byte " << i;
      if (b == 0x1b) {
        i = sequence(bytes, i);
      } else if (b < 32 || b == 127) {
        ADD_FAILURE() << "raw control byte " << int(b) << " at byte " << i;
        ++i;
      } else if (charset_ == Charset::Cp437 || b < 0x80) {
        glyph(b);
        ++i;
      } else {
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        char32_t c = b & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
          c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        glyph(c);
        i += length;
      }
    }
  }

  const Shown& at(int row, int column) const { return cells_[(row - 1) * 80 + (column - 1)]; }
  int foreground() const {
    if (ansiForeground_ < 0) return -1;
    bool bright = charset_ == Charset::Cp437 ? bold_ : brightColour_;
    return kAnsiToDos[ansiForeground_] + (bright ? 8 : 0) + (blink_ ? 16 : 0);
  }
  int background() const { return ansiBackground_ < 0 ? -1 : kAnsiToDos[ansiBackground_]; }

  int row = 1;
  int column = 1;
  bool cursorShown = true;
  bool autowrap = true;
  int bells = 0;

 private:
  std::size_t sequence(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "ESC without [ at byte " << i;
      return i + 1;
    }
    std::size_t k = i + 2;
    while (k < bytes.size() && bytes[k] >= 0x30 && bytes[k] <= 0x3F) ++k;
    if (k >= bytes.size() || bytes[k] < 0x40 || bytes[k] > 0x7E) {
      ADD_FAILURE() << "unfinished sequence at byte " << i;
      return k;
    }
    std::string params(bytes.substr(i + 2, k - i - 2));
    char final = bytes[k];
    if (final == 'H') {
      int r = 1, c = 1;
      if (std::sscanf(params.c_str(), "%d;%d", &r, &c) != 2) ADD_FAILURE() << "CUP " << params;
      row = r;
      column = c;
    } else if (final == 'J' && params == "2") {
      for (Shown& s : cells_) s = {U' ', foreground(), background()};
    } else if (final == 'm') {
      sgr(params);
    } else if ((final == 'h' || final == 'l') && (params == "?25" || params == "?7")) {
      (params == "?25" ? cursorShown : autowrap) = final == 'h';
    } else if (final == 'r' && params.empty()) {
      // The whole screen scrolls: nothing the renderer relies on.
    } else {
      ADD_FAILURE() << "unexpected sequence ESC [" << params << final;
    }
    return k + 1;
  }

  void sgr(const std::string& params) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = params.find(';', start);
      int n = std::atoi(params.substr(start, end - start).c_str());
      bool allowed = n == 0 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47) ||
                     (charset_ == Charset::Cp437 ? n == 1 : (n == 22 || (n >= 90 && n <= 97)));
      if (!allowed) ADD_FAILURE() << "SGR " << n << " outside the profile";
      if (n == 0) {
        // The terminal's own colours: not the model's, whatever they look like.
        ansiForeground_ = ansiBackground_ = -1;
        bold_ = brightColour_ = blink_ = false;
      }
      if (n == 1) bold_ = true;
      if (n == 22) bold_ = false;
      if (n == 5) blink_ = true;
      if (n >= 30 && n <= 37) ansiForeground_ = n - 30, brightColour_ = false;
      if (n >= 90 && n <= 97) ansiForeground_ = n - 90, brightColour_ = true;
      if (n >= 40 && n <= 47) ansiBackground_ = n - 40;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

  void glyph(char32_t c) {
    if (autowrap) ADD_FAILURE() << "drawn with autowrap on";
    if (cursorShown) ADD_FAILURE() << "drawn with the cursor shown";
    if (row < 1 || row > 25 || column < 1 || column > 80) {
      ADD_FAILURE() << "drawn off the screen at " << row << "," << column;
      return;
    }
    cells_[(row - 1) * 80 + (column - 1)] = {c, foreground(), background()};
    if (column < 80) ++column;
  }

  Charset charset_;
  std::vector<Shown> cells_ = std::vector<Shown>(25 * 80);
  int ansiForeground_ = -1;
  int ansiBackground_ = -1;
  bool bold_ = false;
  bool brightColour_ = false;
  bool blink_ = false;
};

// The terminal shows every cell of the model with its colours, and the cursor and colours the
// model has.
void expectShows(const TestTerminal& t, const ScreenModel& m, Charset charset) {
  int wrong = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = m.cell(r, c);
      const TestTerminal::Shown& shown = t.at(r, c);
      bool glyphRight;
      if (charset == Charset::Utf8)
        glyphRight = shown.glyph == cp437ToUnicode(cell.ch);
      else if (cell.ch == 0)
        glyphRight = shown.glyph == U' ';
      else if (cell.ch < 32 || cell.ch == 127)
        glyphRight = shown.glyph >= 32 && shown.glyph != 127;  // some stand-in
      else
        glyphRight = shown.glyph == cell.ch;
      if (glyphRight && shown.foreground == cell.foreground &&
          shown.background == cell.background)
        continue;
      if (++wrong <= 3)
        ADD_FAILURE() << "cell " << r << "," << c << ": byte " << int(cell.ch) << " colours "
                      << int(cell.foreground) << "/" << int(cell.background) << " shown as U+"
                      << std::hex << int(shown.glyph) << std::dec << " " << shown.foreground
                      << "/" << shown.background;
    }
  }
  EXPECT_EQ(wrong, 0) << "cells shown wrong";
  EXPECT_EQ(t.row, m.cursorRow());
  EXPECT_EQ(t.column, m.cursorColumn());
  EXPECT_TRUE(t.cursorShown);
  EXPECT_EQ(t.foreground(), m.foreground());
  EXPECT_EQ(t.background(), m.background());
}

// The text of a frame without the escape sequences the renderer made.
std::string withoutSequences(std::string_view frame) {
  std::string text;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == 0x1b && i + 1 < frame.size() && frame[i + 1] == '[') {
      i += 2;
      while (i < frame.size() && (frame[i] < 0x40 || frame[i] > 0x7E)) ++i;
      continue;
    }
    text += frame[i];
  }
  return text;
}

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t i = text.find(part); i != std::string_view::npos; i = text.find(part, i + 1))
    ++n;
  return n;
}

constexpr Charset kCharsets[] = {Charset::Cp437, Charset::Utf8};

std::string nameOf(Charset charset) { return charset == Charset::Utf8 ? "UTF-8" : "CP437"; }

TEST(RenderFrame, ReplayedFramesShowTheModel) {
  const std::vector<std::function<void(ScreenModel&)>> steps = {
      [](ScreenModel& m) { m.printLine("Hello, world"); },
      [](ScreenModel& m) {
        m.setColor(14, 1);
        m.printText("yellow on blue");
      },
      [](ScreenModel& m) {
        m.setColor(28, 4);
        m.locate(10, 75);
        m.printText("blinking");
      },
      [](ScreenModel& m) {
        m.setColor(7, 0);
        m.locate(18, 1);
        for (int b = 0; b < 256; ++b) m.putGlyph(static_cast<unsigned char>(b));
      },
      [](ScreenModel& m) {
        m.locate(3, 80);
        m.putGlyph('Z');  // the cursor stays in column 80, past the end
      },
      [](ScreenModel& m) {
        for (int i = 0; i < 30; ++i) m.printLine("line " + std::to_string(i));
      },
      [](ScreenModel& m) {
        m.setColor(10, 1);
        m.clearScreen();
        m.printText("cleared");
        m.beep();
        m.beep();
      },
      [](ScreenModel&) {},
      [](ScreenModel& m) { m.setColor(15, 6); },
      [](ScreenModel& m) { m.locate(12, 40); },
      [](ScreenModel& m) {
        m.locate(25, 1);
        m.printText(std::string(80, '-'));
      },
  };
  for (Charset charset : kCharsets) {
    SCOPED_TRACE(nameOf(charset));
    TestTerminal terminal(charset);
    ScreenModel model;
    std::optional<ScreenModel> last;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      steps[i](model);
      terminal.play(renderFrame(last ? &*last : nullptr, model, charset));
      expectShows(terminal, model, charset);
      EXPECT_EQ(terminal.bells, static_cast<int>(model.bellCount()));
      last = model;
    }
  }
}

TEST(RenderFrame, FirstFrameClearsAndDrawsWhatTheEraseDidNotLeave) {
  ScreenModel model;
  model.printLine("top");
  model.setColor(7, 1);
  model.locate(24, 1);
  model.printText("  ");  // blanks on blue: not what the erase leaves
  for (Charset charset : kCharsets) {
    SCOPED_TRACE(nameOf(charset));
    std::string frame = renderFrame(nullptr, model, charset);
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
    TestTerminal terminal(charset);
    terminal.play(frame);
    expectShows(terminal, model, charset);
    // Blanks on black are the erase's: only "top" and the two blue blanks are drawn, and
    // nothing at all on row 25, which a terminal of 24 rows would draw over row 24.
    EXPECT_EQ(withoutSequences(frame).size(), 5u);
    EXPECT_EQ(frame.find("\x1b[25;"), std::string::npos);
  }
}

TEST(RenderFrame, UnchangedModelSendsNothing) {
  ScreenModel model;
  model.setColor(12, 2);
  model.printText("same");
  for (Charset charset : kCharsets) {
    EXPECT_EQ(renderFrame(&model, model, charset), "");
    ScreenModel rung = model;
    rung.beep();
    EXPECT_EQ(renderFrame(&model, rung, charset), "\a");
  }
}

TEST(RenderFrame, ChangedCellSendsOnlyItsPositionAndGlyph) {
  ScreenModel before;
  before.printLine("some text");
  ScreenModel after = before;
  after.locate(5, 10);
  after.printText("X");
  for (Charset charset : kCharsets) {
    SCOPED_TRACE(nameOf(charset));
    std::string frame = renderFrame(&before, after, charset);
    EXPECT_NE(frame.find("\x1b[5;10HX"), std::string::npos) << testing::PrintToString(frame);
    EXPECT_EQ(withoutSequences(frame), "X");
    EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);
    TestTerminal terminal(charset);
    terminal.play(renderFrame(nullptr, before, charset));
    terminal.play(frame);
    expectShows(terminal, after, charset);
  }
}

TEST(RenderFrame, ColoursFollowTheProfile) {
  struct Row {
    int foreground;
    int background;
    Charset charset;
    std::string_view sgr;
  };
  const Row rows[] = {
      {14, 1, Charset::Cp437, "\x1b[0;1;33;44m"},    // yellow on blue
      {14, 1, Charset::Utf8, "\x1b[0;22;93;44m"},
      {4, 6, Charset::Cp437, "\x1b[0;31;43m"},       // red on brown
      {3, 4, Charset::Utf8, "\x1b[0;36;41m"},        // cyan on red
      {8, 7, Charset::Cp437, "\x1b[0;1;30;47m"},     // dark grey on grey
      {28, 0, Charset::Cp437, "\x1b[0;1;31;5;40m"},  // blinking bright red
      {28, 0, Charset::Utf8, "\x1b[0;22;91;5;40m"},
      {17, 5, Charset::Utf8, "\x1b[0;34;5;45m"},     // blinking blue on magenta
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(nameOf(r.charset) + " " + std::to_string(r.foreground) + "/" +
                 std::to_string(r.background));
    ScreenModel before;
    ScreenModel after;
    after.setColor(r.foreground, r.background);
    after.printText("A");
    std::string frame = renderFrame(&before, after, r.charset);
    EXPECT_NE(frame.find(std::string(r.sgr) + "A"), std::string::npos)
        << testing::PrintToString(frame);
  }
}

TEST(RenderFrame, ControlBytesNeverGoOutRaw) {
  ScreenModel model;
  for (int b = 0; b < 256; ++b) model.putGlyph(static_cast<unsigned char>(b));
  model.beep();
  for (Charset charset : kCharsets) {
    SCOPED_TRACE(nameOf(charset));
    ScreenModel blank;
    const ScreenModel* lasts[] = {nullptr, &blank};
    for (const ScreenModel* last : lasts) {
      std::string text = withoutSequences(renderFrame(last, model, charset));
      std::string raw;
      for (unsigned char b : text)
        if (b < 32 && b != '\a') raw += std::to_string(b) + " ";
      EXPECT_EQ(raw, "");
      EXPECT_EQ(count(text, "\a"), 1u);
      if (charset == Charset::Utf8) {
        EXPECT_NE(text.find("\xe2\x86\x90"), std::string::npos);  // ← for 27
        EXPECT_NE(text.find("\xe2\x98\xba"), std::string::npos);  // ☺ for 1
        EXPECT_EQ(text.find('\x7f'), std::string::npos);
      } else {
        EXPECT_EQ(text.find('\x7f'), std::string::npos);
        EXPECT_NE(text.find("\x80\x81\x82"), std::string::npos);  // CP437 letters go raw
        EXPECT_NE(text.find("\x9b"), std::string::npos);
      }
    }
  }
}

TEST(RenderFrame, BellsFollowTheDrawingOncePerBell) {
  ScreenModel before;
  ScreenModel after = before;
  after.printText("X");
  after.beep();
  after.beep();
  for (Charset charset : kCharsets) {
    std::string frame = renderFrame(&before, after, charset);
    EXPECT_EQ(count(frame, "\a"), 2u);
    EXPECT_EQ(frame.substr(frame.size() - 2), "\a\a");
    EXPECT_LT(frame.find('X'), frame.find('\a'));
    // The first frame rings what the model rang so far; a frame after it, only the new ones.
    ScreenModel third = after;
    third.beep();
    std::string first = renderFrame(nullptr, third, charset);
    EXPECT_EQ(count(first, "\a"), 3u);
    EXPECT_EQ(first.substr(first.size() - 3), "\a\a\a");
    EXPECT_EQ(count(renderFrame(&third, third, charset), "\a"), 0u);
  }
}

TEST(RenderFrame, CursorEndsAtTheModelsCursorAndColours) {
  ScreenModel before;
  ScreenModel after = before;
  after.locate(7, 79);
  after.printText("ab");  // past the end of row 7: shown in column 80
  after.setColor(11, 5);
  for (Charset charset : kCharsets) {
    SCOPED_TRACE(nameOf(charset));
    std::string frame = renderFrame(&before, after, charset);
    std::string tail = charset == Charset::Cp437 ? "\x1b[0;1;36;45m" : "\x1b[0;22;96;45m";
    tail += "\x1b[?25h";
    ASSERT_GE(frame.size(), tail.size());
    EXPECT_EQ(frame.substr(frame.size() - tail.size()), tail);
    EXPECT_NE(frame.find("\x1b[7;80H"), std::string::npos);
    TestTerminal terminal(charset);
    terminal.play(renderFrame(nullptr, before, charset));
    terminal.play(frame);
    expectShows(terminal, after, charset);
  }
}

// Sets an environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DetectCharset, Utf8LocaleUnlessTermNamesAPcTerminal) {
  struct Row {
    const char* locale;
    const char* term;
    Charset charset;
  };
  const Row rows[] = {
      {"C.UTF-8", "xterm-256color", Charset::Utf8},
      {"C.UTF-8", "tmux-256color", Charset::Utf8},
      {"C.UTF-8", "syncterm", Charset::Cp437},
      {"C.UTF-8", "ansi-bbs", Charset::Cp437},
      {"C.UTF-8", "ansi", Charset::Cp437},
      {"C.UTF-8", "pcansi", Charset::Cp437},
      {"C.UTF-8", "scoansi", Charset::Cp437},
      {"C", "xterm", Charset::Cp437},
      {"POSIX", "xterm-256color", Charset::Cp437},
  };
  std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.locale) + " " + r.term);
    ScopedEnv locale("LC_ALL", r.locale);
    ScopedEnv term("TERM", r.term);
    EXPECT_EQ(detectCharset(), r.charset);
    // Only a look: the program's own locale is left alone.
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
  }
}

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
  while (std::optional<std::string> key = terminal.nextKey(true)) keys.push_back(*key);
  endStays = !terminal.nextKey(true) && !terminal.nextKey(false);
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
      {"\xc3\xa9", {"\x82"}},
      {"", {}},
  };
  for (const Row& r : rows) {
    Keys keys;
    bool endStays = false;
    {
      PipedStdio stdio;
      stdio.type(r.input);
      stdio.endInput();
      Terminal terminal(Charset::Utf8, 0);
      keys = keysUntilTheEnd(terminal, endStays);
    }
    SCOPED_TRACE(testing::PrintToString(std::string(r.input)));
    EXPECT_EQ(keys, r.keys);
    EXPECT_TRUE(endStays);
  }
}

TEST(Terminal, WithoutWaitingAnswersAtOnce) {
  std::optional<std::string> none, typed, esc;
  {
    PipedStdio stdio;
    Terminal terminal(Charset::Cp437, 0);
    none = terminal.nextKey(false);
    stdio.type("x");
    typed = terminal.nextKey(false);
    // A waiting read settles a lone Esc by its timeout, with the input still open.
    stdio.type("\x1b");
    esc = terminal.nextKey(true);
  }
  EXPECT_EQ(none, "");
  EXPECT_EQ(typed, "x");
  EXPECT_EQ(esc, "\x1b");
}

// The caller gone ends the program at once: keys typed before it are not handed out.
std::optional<int> endOf(Terminal& terminal, bool wait) {
  try {
    terminal.nextKey(wait);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

TEST(Terminal, IdleLimitIsTheCallerGone) {
  std::optional<int> waited, polled;
  {
    PipedStdio stdio;
    Terminal terminal(Charset::Utf8, 1);
    waited = endOf(terminal, true);
    polled = endOf(terminal, false);
  }
  EXPECT_EQ(waited, 0);
  EXPECT_EQ(polled, 0);
}

TEST(Terminal, OutputNobodyReadsIsTheCallerGone) {
  std::optional<int> ended;
  {
    PipedStdio stdio;
    stdio.type("x");
    Terminal terminal(Charset::Utf8, 0);
    stdio.closeOutput();
    ScreenModel model;
    terminal.show(model);
    ended = endOf(terminal, true);
  }
  EXPECT_EQ(ended, 0);
}

TEST(Terminal, RestoreIsWrittenOnceAndKeepsTheLastScreen) {
  ScreenModel model;
  model.setColor(14, 1);
  model.printText("last screen");
  model.locate(3, 5);
  std::string output;
  {
    PipedStdio stdio;
    {
      Terminal terminal(Charset::Utf8, 0);
      terminal.show(model);
    }
    output = stdio.output();
  }
  std::string frame = renderFrame(nullptr, model, Charset::Utf8);
  ASSERT_EQ(output.substr(0, frame.size()), frame);
  std::string restore = output.substr(frame.size());
  // The scroll region reset homes the cursor: it is put back where the frame left it.
  EXPECT_EQ(restore, "\x1b[r\x1b[3;5H\x1b[0m\x1b[?7h\x1b[?25h");
  EXPECT_EQ(count(output, "\x1b[?7h"), 1u);
}

// A child process that runs a Terminal on a pseudo-terminal and waits for keys, so that the
// tests can type and send signals to it. Its exit status is ProgramEnd's, or 0 at the end.
class ChildOnPty {
 public:
  // With controlling, the pseudo-terminal is the child's controlling terminal, so that a typed
  // Ctrl-C raises SIGINT; without, the child is in a process group of its own that can stop.
  // A busy child does not wait for keys, as while the program works between two keys.
  explicit ChildOnPty(bool controlling, bool busy = false) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    slaveName_ = ptsname(master_);
    initial = settings();
    if (pipe(ready_) != 0) std::abort();
    std::fflush(stdout);
    pid_ = fork();
    if (pid_ == 0) runChild(controlling, busy);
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
  [[noreturn]] void runChild(bool controlling, bool busy) {
    if (controlling)
      setsid();
    else
      setpgid(0, 0);
    int slave = open(slaveName_.c_str(), controlling ? O_RDWR : O_RDWR | O_NOCTTY);
    if (slave < 0) _exit(90);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    close(master_);
    close(ready_[0]);
    int status = 0;
    try {
      Terminal terminal(Charset::Utf8, 0);
      ScreenModel model;
      model.printText("waiting");
      terminal.show(model);
      if (write(ready_[1], "r", 1) != 1) _exit(91);
      while (busy) pause();
      while (std::optional<std::string> key = terminal.nextKey(true)) {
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

constexpr std::string_view kRestore = "\x1b[0m\x1b[?7h\x1b[?25h";

TEST(Terminal, RawModeWhileRunningAndRestoredAfterAnEndSignal) {
  struct Row {
    int signal;
    bool busy;
    int status;
  };
  // Waiting for a key or busy elsewhere, the end is the same.
  const Row rows[] = {{SIGINT, false, 130}, {SIGTERM, false, 143}, {SIGHUP, false, 0},
                      {SIGINT, true, 130},  {SIGTERM, true, 143},  {SIGHUP, true, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.signal) + (r.busy ? " busy" : " waiting"));
    ChildOnPty child(false, r.busy);
    termios before = child.initial;
    ASSERT_TRUE(child.waitReady());
    termios running = child.settings();
    EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(running.c_lflag & ISIG, 0u);
    EXPECT_EQ(running.c_iflag & (ICRNL | IXON), 0u);
    child.signal(r.signal);
    EXPECT_EQ(child.waitExit(), r.status);
    termios after = child.settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(count(child.output, kRestore), 1u);
    EXPECT_EQ(child.output.substr(child.output.size() - kRestore.size()), kRestore);
    EXPECT_EQ(count(child.output, "\x1b[2J"), 1u);  // never cleared on the way out
  }
}

TEST(Terminal, TypedKeysArriveRawAndCtrlCEndsTheProgram) {
  ChildOnPty child(true);
  ASSERT_TRUE(child.waitReady());
  // CR stays CR, Ctrl-S is a key and not flow control, nothing is echoed by the terminal.
  child.type("a\r\x13" "b");
  EXPECT_TRUE(child.waitText("a<CR>\xe2\x80\xbc" "b")) << testing::PrintToString(child.output);
  EXPECT_EQ(count(child.output, "a"), 2u);  // in "waiting" and the model's echo, no other
  child.type("\x03");
  EXPECT_EQ(child.waitExit(), 130);
  EXPECT_EQ(count(child.output, kRestore), 1u);
}

TEST(Terminal, StopRestoresAndContinueRedraws) {
  ChildOnPty child(false);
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

}  // namespace
}  // namespace qcar
