// Letter case: as DOS knew it (a-z and A-Z only, for the markers and commands), and folded
// for every letter (for the search and the copy check, in either charset).
#pragma once

#include <string>
#include <string_view>

#include "text/charset.h"

namespace qcar {

/// The byte with a-z upper-cased; every other byte as it was.
constexpr char upperCasedByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The byte (or character) with A-Z made small; every other one as it was.
template <typename Byte>
constexpr Byte lowerCasedByte(Byte c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Byte>(c - 'A' + 'a') : c;
}

/// The text with a-z upper-cased and every other byte as it was.
inline std::string upperCased(std::string text) {
  for (char& c : text) c = upperCasedByte(c);
  return text;
}

/// The character with its letter case folded as Unicode folds it one character to one ("É"
/// gives "é", "Σ" "σ", "A" "a"); every other character as it was.
char32_t foldedCase(char32_t c);

/// The text as characters to compare whatever their case and charset: decoded in the charset,
/// combining marks joined to their letters, letter case folded, as UTF-8. "CAFÉ" in CP437 and
/// "café" in UTF-8 (precomposed or with U+0301) give the same; an ASCII text gives its bytes
/// with A-Z made small.
std::string foldedText(std::string_view text, Charset charset);
/// As above, in the text's own charset (lineCharset).
std::string foldedText(std::string_view text);

}  // namespace qcar
