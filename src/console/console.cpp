// The console operations the program calls, and the line editor behind its prompts.
#include "console/console.h"

#include <algorithm>
#include <vector>

#include "console/keys.h"
#include "system/run_error.h"
#include "text/char_width.h"
#include "text/composition.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace qcar {
namespace {

// Before main installs the terminal, and in tests that need no screen: no keys, nothing shown.
class NoKeys : public KeySource {
 public:
  std::optional<std::string> nextKey() override { return std::nullopt; }
};
class NoDisplay : public Display {
 public:
  void show(const ScreenModel&) override {}
};

Console& silentConsole() {
  static NoKeys keys;
  static NoDisplay display;
  static Console console(keys, display);
  return console;
}

Console* installed = nullptr;

ScreenModel& screen() { return console().screen(); }

constexpr std::size_t kMaxTypedLength = 255;

// A typed character: where its echo landed (its left half, for a wide one), so that Backspace
// can rub it out even after a scroll, and how many of the line's bytes it is.
struct EchoPlace {
  int row;
  int column;
  unsigned scrolls;
  char32_t ch;
  std::size_t bytes;
};

// The character a key types: a CP437 byte as its glyph, a UTF-8 key as its character; 0 for
// a key that types none (a control key, an extended key, a character with no width).
char32_t typedCharacter(const std::string& key, bool& mark) {
  mark = false;
  auto lead = static_cast<unsigned char>(key[0]);
  if (key.size() == 1) return lead < 32 ? 0 : cp437ToUnicode(lead);
  if (lead == 0) return 0;
  Utf8Char c = utf8At(key, 0);
  if (!c.valid || c.length != key.size()) return 0;
  int width = columnWidth(c.value);
  if (width < 0) return U'?';
  mark = width == 0;
  return c.value;
}

}  // namespace

void installConsole(Console* c) { installed = c; }

Console& console() { return installed ? *installed : silentConsole(); }

void setColor(std::optional<int> foreground, std::optional<int> background) {
  screen().setColor(foreground, background);
}

void setColor(Colors colors) { setColor(colors.foreground, colors.background); }

void locate(std::optional<int> row, std::optional<int> column) { screen().locate(row, column); }

void clearScreen() { screen().clearScreen(); }

void printText(std::string_view text, Charset charset) {
  unsigned bells = screen().bellCount();
  screen().printText(text, charset);
  // A bell inside a text sounds in order with the drawing.
  if (screen().bellCount() != bells) console().present();
}

void printLine(std::string_view text, Charset charset) {
  printText(text, charset);
  screen().lineEnd();
}

void printStatus(std::string_view text) {
  printText(text);
  locate(std::nullopt, 1);
}

void printNumber(double value) { printText(numberText(value) + " "); }

void tabTo(int column) { screen().tabTo(column); }

int cursorRow() { return screen().cursorRow(); }

void beep() {
  screen().beep();
  console().present();
}

namespace {

// Shows the screen before a wait for a key; where a key has already come there is no wait, and
// the screen is shown once the keys that came together are handled.
void presentBeforeAWait() {
  if (!console().keys().keyWaiting()) console().present();
}

}  // namespace

std::string waitKey() {
  presentBeforeAWait();
  std::optional<std::string> key = console().keys().nextKey();
  if (!key) endProgram();
  return *key;
}

std::string readKeyboardLine(std::string_view prompt) {
  ScreenModel& s = screen();
  s.printText(prompt);
  std::string line;
  std::vector<EchoPlace> places;
  for (;;) {
    presentBeforeAWait();
    std::optional<std::string> key = console().keys().nextKey();
    if (!key) {
      // The input ended: a line with text is taken as typed, an empty one means the caller left.
      if (line.empty()) endProgram();
      break;
    }
    if ((*key)[0] == '\0') continue;  // extended keys do nothing here
    unsigned char ch = static_cast<unsigned char>((*key)[0]);
    if (key->size() == 1 && ch == kEnter) break;
    if (key->size() == 1 && ch == kBackspace) {
      if (places.empty()) continue;
      EchoPlace place = places.back();
      places.pop_back();
      line.erase(line.size() - place.bytes);
      int row = place.row - static_cast<int>(s.scrollCount() - place.scrolls);
      if (row >= 1) {
        s.setCell(row, place.column, ' ');
        s.locate(row, place.column);
      }
      continue;
    }
    bool mark = false;
    char32_t typed = typedCharacter(*key, mark);
    if (typed == 0) continue;
    if (mark) {
      // A combining mark joins the letter typed before it, or is dropped.
      if (places.empty()) continue;
      EchoPlace& last = places.back();
      char32_t joined = composedCharacter(last.ch, typed);
      int row = last.row - static_cast<int>(s.scrollCount() - last.scrolls);
      if (joined == 0 || columnWidth(joined) != columnWidth(last.ch) || row < 1) continue;
      line.erase(line.size() - last.bytes);
      std::string bytes = utf8Of(joined);
      line += bytes;
      last.ch = joined;
      last.bytes = bytes.size();
      s.setCell(row, last.column, joined);
      continue;
    }
    if (places.size() >= kMaxTypedLength) continue;
    s.putGlyph(typed);
    line += *key;
    int width = columnWidth(typed);
    int column = s.pastEnd() ? ScreenModel::kColumns + 1 - width : s.cursorColumn() - width;
    places.push_back({s.cursorRow(), column, s.scrollCount(), typed, key->size()});
  }
  // What a CP437 terminal typed stays CP437 by the line rule: should its bytes happen to read
  // as UTF-8, they become the UTF-8 of the glyphs typed.
  bool cp437Keys = std::all_of(places.begin(), places.end(),
                               [](const EchoPlace& p) { return p.bytes == 1; });
  if (cp437Keys && lineCharset(line) == Charset::Utf8)
    line = convertText(line, Charset::Cp437, Charset::Utf8);
  s.lineEnd();
  return line;
}

std::string askField(std::string_view prompt) {
  for (;;) {
    std::string answer = readKeyboardLine(prompt);
    std::size_t i = answer.find_first_not_of(' ');
    if (i == std::string::npos) return "";
    std::string field;
    bool more = false;
    if (answer[i] == '"') {
      std::size_t close = answer.find('"', i + 1);
      if (close == std::string::npos) {
        field = answer.substr(i + 1);
      } else {
        field = answer.substr(i + 1, close - i - 1);
        more = answer.find_first_not_of(' ', close + 1) != std::string::npos;
      }
    } else {
      std::size_t comma = answer.find(',', i);
      field = answer.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
      field.erase(field.find_last_not_of(' ') + 1);
      more = comma != std::string::npos;
    }
    if (!more) return field;
    printLine("Redo from start");
  }
}

}  // namespace qcar
