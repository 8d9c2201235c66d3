// Letter case as DOS knew it: a-z and A-Z only; every other byte, CP437 letters included,
// has none.
#pragma once

#include <string>

namespace qcar {

/// The byte with a-z upper-cased; every other byte as it was.
constexpr char upperCasedByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The text with a-z upper-cased and every other byte as it was.
inline std::string upperCased(std::string text) {
  for (char& c : text) c = upperCasedByte(c);
  return text;
}

}  // namespace qcar
