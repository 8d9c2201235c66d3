// UTF-8: the bytes of one character, decoded and encoded, and what makes a text UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qcar {

/// How many bytes a UTF-8 character with this lead byte has: 1 for ASCII, 2 to 4 for a lead
/// byte, 0 for a byte that cannot begin one (a continuation byte, 0xC0, 0xC1, 0xF5 and up).
std::size_t utf8SequenceLength(unsigned char lead);
/// Whether b may follow the bytes begun (a lead byte and any continuation bytes after it) in a
/// well-formed character: overlong forms, surrogates and values past U+10FFFF are turned away
/// at their second byte.
bool utf8Continues(std::string_view begun, unsigned char b);
/// The value of a whole, well-formed character's bytes.
char32_t utf8Value(std::string_view character);

/// One character read from a text.
struct Utf8Char {
  char32_t value;
  std::size_t length;
  /// False for a byte that begins no well-formed character: then length is 1.
  bool valid;
};
/// The character that begins at this place of the text (which must be inside it).
Utf8Char utf8At(std::string_view text, std::size_t at);
/// Appends the UTF-8 bytes of c (U+FFFD for a surrogate or a value past U+10FFFF).
void appendUtf8(std::string& out, char32_t c);
/// The UTF-8 bytes of c.
std::string utf8Of(char32_t c);

/// Whether the text is well-formed UTF-8 and holds at least one character of two bytes or more:
/// what sets a line of UTF-8 apart from a CP437 one (ASCII is both, and stays CP437).
bool isUtf8Text(std::string_view text);

}  // namespace qcar
