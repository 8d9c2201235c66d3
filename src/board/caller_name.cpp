// The caller's name: the bytes given on the command line or by an info file, cleaned to their
// printable characters.
#include "board/caller_name.h"

#include <utility>

#include "system/run_state.h"
#include "text/typed_text.h"

namespace qcar {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';

void trimBlanks(std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);
}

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

std::string cleanCallerName(std::string_view given, Charset charset) {
  // A name in UTF-8 is kept as the CP437 bytes its letters have, as typed keys are.
  std::string text = charset == Charset::Utf8 ? typedUtf8AsCp437(given) : std::string(given);
  // What a terminal would take as commands goes whole, with every other control byte.
  std::string cleaned;
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == kEsc) {
      i = afterEscape(text, i);
      continue;
    }
    if (b >= 32 && b != 127) cleaned.push_back(text[i]);
    ++i;
  }
  trimBlanks(cleaned);
  if (cleaned.size() > kMaxCallerName) {
    cleaned.resize(kMaxCallerName);
    trimBlanks(cleaned);
  }
  return cleaned;
}

void setCallerName(std::string name) { runState.givenCallerName = std::move(name); }

void setInfoFileCallerName(std::string name) { runState.infoFileCallerName = std::move(name); }

const std::string& callerName() {
  return runState.givenCallerName.empty() ? runState.infoFileCallerName
                                          : runState.givenCallerName;
}

}  // namespace qcar
