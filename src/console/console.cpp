// The console operations the program calls, and the line editor behind its prompts.
#include "console/console.h"

#include <vector>

#include "console/keys.h"
#include "system/run_error.h"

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

// Where an echoed character landed, so that Backspace can rub it out even after a scroll.
struct EchoPlace {
  int row;
  int column;
  unsigned scrolls;
};

}  // namespace

void installConsole(Console* c) { installed = c; }

Console& console() { return installed ? *installed : silentConsole(); }

void setColor(std::optional<int> foreground, std::optional<int> background) {
  screen().setColor(foreground, background);
}

void setColor(Colors colors) { setColor(colors.foreground, colors.background); }

void locate(std::optional<int> row, std::optional<int> column) { screen().locate(row, column); }

void clearScreen() { screen().clearScreen(); }

void printText(std::string_view text) {
  unsigned bells = screen().bellCount();
  screen().printText(text);
  // A bell inside a text sounds in order with the drawing.
  if (screen().bellCount() != bells) console().present();
}

void printLine(std::string_view text) {
  printText(text);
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

std::string waitKey() {
  console().present();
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
    console().present();
    std::optional<std::string> key = console().keys().nextKey();
    if (!key) {
      // The input ended: a line with text is taken as typed, an empty one means the caller left.
      if (line.empty()) endProgram();
      break;
    }
    if (key->size() != 1) continue;  // extended keys do nothing here
    unsigned char ch = static_cast<unsigned char>((*key)[0]);
    if (ch == kEnter) break;
    if (ch == kBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      EchoPlace place = places.back();
      places.pop_back();
      int row = place.row - static_cast<int>(s.scrollCount() - place.scrolls);
      if (row >= 1) {
        s.setCell(row, place.column, ' ');
        s.locate(row, place.column);
      }
      continue;
    }
    if (ch < 32 || line.size() >= kMaxTypedLength) continue;
    s.putGlyph(ch);
    line.push_back(static_cast<char>(ch));
    int column = s.pastEnd() ? ScreenModel::kColumns : s.cursorColumn() - 1;
    places.push_back({s.cursorRow(), column, s.scrollCount()});
  }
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
