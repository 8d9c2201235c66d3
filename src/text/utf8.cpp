// Decoding UTF-8 one letter at a time, and whole texts into CP437.
#include "text/utf8.h"

#include "text/cp437.h"

namespace qcar {

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool utf8Continues(std::string_view begun, unsigned char b) {
  if ((b & 0xC0) != 0x80) return false;
  if (begun.size() > 1) return true;
  switch (static_cast<unsigned char>(begun[0])) {
    case 0xE0: return b >= 0xA0;
    case 0xED: return b <= 0x9F;
    case 0xF0: return b >= 0x90;
    case 0xF4: return b <= 0x8F;
    default: return true;
  }
}

char32_t utf8Value(std::string_view letter) {
  auto lead = static_cast<unsigned char>(letter[0]);
  char32_t c = lead & (0x7F >> letter.size());
  for (std::size_t i = 1; i < letter.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(letter[i]) & 0x3F);
  return c;
}

char cp437ByteFor(char32_t c) {
  int byte = unicodeToCp437(c);
  if (byte < 32 || byte == 127) return '?';
  return static_cast<char>(byte);
}

std::string utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t length = utf8Length(lead);
    std::size_t end = i + 1;
    while (length > 0 && end < i + length && end < text.size() &&
           utf8Continues(text.substr(i, end - i), static_cast<unsigned char>(text[end])))
      ++end;
    if (length == 0 || end != i + length) {
      // A byte that leads nothing is "?" by itself; a cut letter is one "?" for its bytes.
      out.push_back('?');
      i = length == 0 ? i + 1 : end;
      continue;
    }
    out.push_back(cp437ByteFor(utf8Value(text.substr(i, length))));
    i = end;
  }
  return out;
}

}  // namespace qcar
