// The caller's name: the bytes given on the command line or by an info file, cleaned to their
// printable characters in the name's own charset.
#include "board/caller_name.h"

#include <utility>
#include <vector>

#include "system/run_state.h"
#include "text/char_width.h"
#include "text/composition.h"
#include "text/letter_case.h"
#include "text/utf8.h"

namespace qcar {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';

// Where what the Esc at i starts ends: a key's or a command's sequence (ESC [ or ESC O) at its
// final byte, or at the first byte that cannot be in one; a terminal string (ESC ], ESC _,
// ESC P) at its BEL or ESC \, or at a line end; any other Esc is itself alone.
std::size_t afterEscape(std::string_view text, std::size_t i) {
  std::size_t j = i + 1;
  if (j == text.size()) return j;
  char kind = text[j++];
  if (kind == '[' || kind == 'O') {
    for (; j < text.size(); ++j) {
      auto b = static_cast<unsigned char>(text[j]);
      if (b < 0x20 || b >= 0x7F) return j;
      if (b >= 0x40) return j + 1;
    }
    return j;
  }
  if (kind == ']' || kind == '_' || kind == 'P') {
    for (; j < text.size(); ++j) {
      if (text[j] == kBel) return j + 1;
      if (text[j] == '\r' || text[j] == '\n') return j;
      if (text[j] == kEsc && j + 1 < text.size() && text[j + 1] == '\\') return j + 2;
    }
    return j;
  }
  return i + 1;
}

}  // namespace

std::string cleanCallerName(std::string_view given) {
  Charset charset = lineCharset(given);
  std::string text(given);
  // A mark given apart joins its letter where it can; one that cannot is no letter of its own.
  if (charset == Charset::Utf8) {
    std::u32string characters = decodeText(given, charset);
    composeMarks(characters);
    text = encodeText(characters, charset);
  }
  // What a terminal would take as commands goes whole, with every other control character; a
  // letter is a byte in CP437 and a character in UTF-8.
  std::vector<std::string_view> letters;
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == kEsc) {
      i = afterEscape(text, i);
      continue;
    }
    std::size_t length = 1;
    bool printable = b >= 32 && b != 127;
    if (charset == Charset::Utf8 && b >= 0x80) {
      Utf8Char c = utf8At(text, i);
      length = c.length;
      printable = c.valid && columnWidth(c.value) > 0;
    }
    if (printable) letters.push_back(std::string_view(text).substr(i, length));
    i += length;
  }
  // Blanks at the ends go, before and after the cut to kMaxCallerName characters.
  auto trim = [&letters] {
    while (!letters.empty() && letters.back() == " ") letters.pop_back();
  };
  trim();
  std::size_t first = 0;
  while (first < letters.size() && letters[first] == " ") ++first;
  letters.erase(letters.begin(), letters.begin() + static_cast<long>(first));
  if (letters.size() > kMaxCallerName) letters.resize(kMaxCallerName);
  trim();
  std::string cleaned;
  for (std::string_view letter : letters) cleaned += letter;
  return cleaned;
}

void setCallerName(std::string name) { runState.givenCallerName = std::move(name); }

void setInfoFileCallerName(std::string name) { runState.infoFileCallerName = std::move(name); }

const std::string& callerName() {
  return runState.givenCallerName.empty() ? runState.infoFileCallerName
                                          : runState.givenCallerName;
}

bool holdsNameMarker(std::string_view text) {
  std::string upper = upperCased(std::string(text));
  for (std::string_view marker : kNameMarkers)
    if (upper.find(marker) != std::string::npos) return true;
  return false;
}

}  // namespace qcar
