// Telling the charset of a line, decoding it for the screen, and converting between the two.
#include "text/charset.h"

#include "text/char_width.h"
#include "text/composition.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace qcar {
namespace {

bool isPrinterControl(char32_t c) { return c == '\r' || c == '\n' || c == '\a'; }

}  // namespace

// The choice is made for the whole line: if it fails the UTF-8 test, all its bytes are read as
// CP437.
Charset lineCharset(std::string_view line) {
  return isUtf8Text(line) ? Charset::Utf8 : Charset::Cp437;
}

// Gives nullopt when no byte reaches 0x80, as in empty text, since such bytes don't tell the two
// charsets apart.
std::optional<Charset> textCharset(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return lineCharset(text);
  return std::nullopt;
}

std::u32string decodeText(std::string_view text, Charset charset) {
  std::u32string characters;
  characters.reserve(text.size());
  if (charset == Charset::Cp437) {
    // Control bytes stay controls here, whereas shownCharacters turns most of them into CP437
    // characters.
    for (unsigned char b : text)
      characters += b < 0x20 || b == 0x7F ? static_cast<char32_t>(b) : cp437ToUnicode(b);
    return characters;
  }
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = utf8At(text, i);
    characters += c.valid ? c.value : U'\uFFFD';
    // An invalid sequence also advances by its length, which must be at least 1 or the loop would
    // never end.
    i += c.length;
  }
  return characters;
}

std::string encodeText(std::u32string_view characters, Charset charset) {
  std::string out;
  out.reserve(characters.size());
  if (charset == Charset::Utf8) {
    for (char32_t c : characters) appendUtf8(out, c);
    return out;
  }
  // Composing works in place, so it needs a copy; it comes before encoding because CP437 has é as
  // one byte but no combining accent.
  std::u32string composed(characters);
  composeMarks(composed);
  for (char32_t c : composed) appendCp437(out, c);
  return out;
}

std::string convertText(std::string_view text, Charset from, Charset to) {
  if (from == to) return std::string(text);
  if (to == Charset::Cp437) return encodeText(decodeText(text, from), to);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (unsigned char b : text) {
    // Only CR and LF pass unchanged; other control bytes go through the CP437 table, unlike in
    // decodeText.
    if (b == '\r' || b == '\n')
      out += static_cast<char>(b);
    else
      out += cp437ToUtf8(b);
  }
  return out;
}

std::u32string shownCharacters(std::string_view text, Charset charset) {
  std::u32string shown;
  shown.reserve(text.size());
  if (charset == Charset::Cp437) {
    for (unsigned char b : text) shown += isPrinterControl(b) ? char32_t{b} : cp437ToUnicode(b);
    return shown;
  }
  std::u32string characters = decodeText(text, Charset::Utf8);
  // This must precede the width test below, which drops zero-width characters: e and U+0301 would
  // otherwise lose the accent.
  composeMarks(characters);
  for (char32_t c : characters) {
    if (isPrinterControl(c)) {
      shown += c;
    } else if (c < 0x20 || c == 0x7F) {
      // columnWidth gives 1 for these controls, so without this branch they would be passed on
      // raw.
      shown += cp437ToUnicode(static_cast<unsigned char>(c));
    } else if (c == 0x2028 || c == 0x2029) {
      shown += U' ';
    } else {
      int width = columnWidth(c);
      if (width < 0)
        shown += U'\uFFFD';
      else if (width > 0)
        shown += c;
    }
  }
  return shown;
}

std::size_t textColumns(std::string_view text, Charset charset) {
  // Each byte counts as one column, line ends included: "a\r\n" gives 3.
  if (charset == Charset::Cp437) return text.size();
  return columnsOf(shownCharacters(text, charset));
}

}  // namespace qcar
