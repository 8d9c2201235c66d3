// The text console every screen of the program draws on and reads keys from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/palette.h"
#include "console/screen_model.h"
#include "system/numbers.h"

namespace qcar {

/// Where keys come from: the terminal with its decoder, or a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Waits for the next key: one byte (a CP437 character), a UTF-8 letter's bytes, or NUL and
  /// a scan code for an extended key; nothing at all when the caller is gone.
  virtual std::optional<std::string> nextKey() = 0;
  /// Whether a key has already come, so that nextKey will not wait for it: keys that came
  /// together are all handled before the screen is shown again.
  virtual bool keyWaiting() { return false; }
};

/// Where the screen is shown: the terminal's renderer, or nowhere in tests.
class Display {
 public:
  virtual ~Display() = default;
  /// Brings the shown screen up to date with the model, bells included.
  virtual void show(const ScreenModel& screen) = 0;
};

/// The screen model with its key source and display.
class Console {
 public:
  Console(KeySource& keys, Display& display) : keys_(keys), display_(display) {}
  ScreenModel& screen() { return screen_; }
  KeySource& keys() { return keys_; }
  /// Shows the model as it stands now.
  void present() { display_.show(screen_); }

 private:
  ScreenModel screen_;
  KeySource& keys_;
  Display& display_;
};

/// Makes this console the one the program uses; nullptr goes back to a silent one with no keys.
void installConsole(Console* console);
/// The console in use.
Console& console();

/// Sets the colours; an omitted argument keeps its value.
void setColor(std::optional<int> foreground, std::optional<int> background = std::nullopt);
/// Sets the colours of one use of the palette.
void setColor(Colors colors);
/// Moves the cursor; an omitted argument keeps its value.
void locate(std::optional<int> row, std::optional<int> column = std::nullopt);
/// Blanks the screen in the current background and homes the cursor.
void clearScreen();
/// Prints at the cursor with the wrapping and scrolling rules of the screen; the program's own
/// texts are CP437, a line of a file or a typed one in its own charset (lineCharset).
void printText(std::string_view text, Charset charset = Charset::Cp437);
/// Prints, then ends the line; an empty text is a bare line end.
void printLine(std::string_view text = {}, Charset charset = Charset::Cp437);
/// Prints a status line, then goes back to column 1 of its row: what comes next prints over it.
void printStatus(std::string_view text);
/// Prints numberText and one blank.
void printNumber(double value);
/// Blanks until the cursor is in this column.
void tabTo(int column);
/// The row the cursor is on.
int cursorRow();
/// Rings the bell, in order with what is drawn.
void beep();
/// Waits, without using the processor, until a key comes; the caller gone ends the program.
std::string waitKey();
/// Prints the prompt, reads an edited and echoed line up to Enter, then ends the line. The line
/// is in the terminal's charset, and reads as that by the line rule (lineCharset): what a CP437
/// terminal typed and happens to be well-formed UTF-8 comes as the UTF-8 of its glyphs. At most
/// 255 characters; a combining mark joins the letter before it, or is dropped.
std::string readKeyboardLine(std::string_view prompt);
/// As readKeyboardLine, taking one field of the answer; a second field asks again.
std::string askField(std::string_view prompt);

}  // namespace qcar
