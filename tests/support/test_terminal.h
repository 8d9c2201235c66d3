// A terminal of the tests' own: it shows what the renderer sends, knows only the sequences the
// renderer may use, and notes a fault for anything else.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/screen_model.h"
#include "console/terminal_profile.h"

namespace qcar::testing {

class TestTerminal {
 public:
  struct Shown {
    char32_t glyph = 0;  // 0: never drawn
    int foreground = -1;
    int background = -1;
  };

  explicit TestTerminal(const TerminalProfile& profile) : profile_(profile) {}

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
      if (rang) fault("output after the bell at byte " + std::to_string(i));
      if (b == 0x1b) {
        i = sequence(bytes, i);
      } else if (b < 32 || b == 127) {
        fault("raw control byte " + std::to_string(b) + " at byte " + std::to_string(i));
        ++i;
      } else if (profile_.charset == Charset::Cp437 || b < 0x80) {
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
    bool bright = profile_.brightByBold ? bold_ : brightColour_;
    return kAnsiToDos[ansiForeground_] + (bright ? 8 : 0) + (blink_ ? 16 : 0);
  }
  int background() const { return ansiBackground_ < 0 ? -1 : kAnsiToDos[ansiBackground_]; }

  /// How what the terminal shows differs from the model: its cells with their colours, the
  /// cursor and the colours; empty when it shows the model.
  std::vector<std::string> differencesFrom(const ScreenModel& m) const {
    std::vector<std::string> out;
    int wrong = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const Cell& cell = m.cell(r, c);
        const Shown& shown = at(r, c);
        bool glyphRight;
        if (profile_.charset == Charset::Utf8)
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
        if (++wrong <= 3) {
          char text[120];
          std::snprintf(text, sizeof text,
                        "cell %d,%d: byte %d colours %d/%d shown as U+%X %d/%d", r, c, cell.ch,
                        cell.foreground, cell.background, static_cast<unsigned>(shown.glyph),
                        shown.foreground, shown.background);
          out.push_back(text);
        }
      }
    }
    if (wrong > 0) out.push_back(std::to_string(wrong) + " cells shown wrong");
    if (row != m.cursorRow() || column != m.cursorColumn())
      out.push_back("cursor at " + std::to_string(row) + "," + std::to_string(column) +
                    ", the model's at " + std::to_string(m.cursorRow()) + "," +
                    std::to_string(m.cursorColumn()));
    if (!cursorShown) out.push_back("cursor hidden");
    if (foreground() != m.foreground() || background() != m.background())
      out.push_back("colours " + std::to_string(foreground()) + "/" +
                    std::to_string(background()) + ", the model's " +
                    std::to_string(m.foreground()) + "/" + std::to_string(m.background()));
    return out;
  }

  int row = 1;
  int column = 1;
  bool cursorShown = true;
  bool autowrap = true;
  int bells = 0;
  /// Everything the terminal was sent that the renderer must never send.
  std::vector<std::string> faults;

 private:
  // ANSI colour index to DOS colour: ANSI counts red-green-blue, DOS blue-green-red.
  static constexpr int kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  void fault(const std::string& what) { faults.push_back(what); }

  std::size_t sequence(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      fault("ESC without [ at byte " + std::to_string(i));
      return i + 1;
    }
    std::size_t k = i + 2;
    while (k < bytes.size() && bytes[k] >= 0x30 && bytes[k] <= 0x3F) ++k;
    if (k >= bytes.size() || bytes[k] < 0x40 || bytes[k] > 0x7E) {
      fault("unfinished sequence at byte " + std::to_string(i));
      return k;
    }
    std::string params(bytes.substr(i + 2, k - i - 2));
    char final = bytes[k];
    if (final == 'H') {
      int r = 1, c = 1;
      if (std::sscanf(params.c_str(), "%d;%d", &r, &c) != 2) fault("CUP " + params);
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
      fault("unexpected sequence ESC [" + params + final);
    }
    return k + 1;
  }

  void sgr(const std::string& params) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = params.find(';', start);
      int n = std::atoi(params.substr(start, end - start).c_str());
      bool allowed = n == 0 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47) ||
                     (profile_.brightByBold ? n == 1 : (n == 22 || (n >= 90 && n <= 97)));
      if (!allowed) fault("SGR " + std::to_string(n) + " outside the profile");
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
    if (autowrap) fault("drawn with autowrap on");
    if (cursorShown) fault("drawn with the cursor shown");
    if (row < 1 || row > 25 || column < 1 || column > 80) {
      fault("drawn off the screen at " + std::to_string(row) + "," + std::to_string(column));
      return;
    }
    cells_[(row - 1) * 80 + (column - 1)] = {c, foreground(), background()};
    if (column < 80) ++column;
  }

  TerminalProfile profile_;
  std::vector<Shown> cells_ = std::vector<Shown>(25 * 80);
  int ansiForeground_ = -1;
  int ansiBackground_ = -1;
  bool bold_ = false;
  bool brightColour_ = false;
  bool blink_ = false;
};

/// The text of a frame without the escape sequences the renderer made.
inline std::string withoutSequences(std::string_view frame) {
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

/// How often part stands in text.
inline std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t i = text.find(part); i != std::string_view::npos; i = text.find(part, i + 1))
    ++n;
  return n;
}

}  // namespace qcar::testing
