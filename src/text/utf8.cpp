// UTF-8 decoding and encoding, by the rules of well-formed UTF-8 and nothing looser.
#include "text/utf8.h"

namespace qcar {

// Decodes and encodes one character at a time, and judges a whole text by the same decoder. utf8At
// takes the length from the lead byte, has utf8Continues check each later byte against those
// before it, and only then lets utf8Value join the bits, which itself checks nothing.
std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool utf8Continues(std::string_view begun, unsigned char b) {
  if ((b & 0xC0) != 0x80) return false;
  if (begun.size() > 1) return true;
  // Only the second byte's range depends on the lead: E0 then 80 would spell a value below U+0800,
  // which has a shorter form, and ED then A0 would begin a surrogate. begun must hold at least the
  // lead.
  switch (static_cast<unsigned char>(begun[0])) {
    case 0xE0: return b >= 0xA0;
    case 0xED: return b <= 0x9F;
    case 0xF0: return b >= 0x90;
    case 0xF4: return b <= 0x8F;
    default: return true;
  }
}

char32_t utf8Value(std::string_view character) {
  auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead;
  // The shift leaves the lead's own value bits, 0x0F for three bytes: E2 80 94 gives 2, then 0x80,
  // then 0x2014.
  char32_t c = lead & (0x7F >> character.size());
  for (std::size_t i = 1; i < character.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
  return c;
}

Utf8Char utf8At(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = utf8SequenceLength(lead);
  if (length == 1) return {lead, 1, true};
  // Tested before the loop so that text[at + i] stays inside the text. A failure takes up one
  // byte, so a caller can resume at the next.
  if (length == 0 || at + length > text.size()) return {lead, 1, false};
  for (std::size_t i = 1; i < length; ++i)
    if (!utf8Continues(text.substr(at, i), static_cast<unsigned char>(text[at + i])))
      return {lead, 1, false};
  return {utf8Value(text.substr(at, length)), length, true};
}

void appendUtf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8Of(char32_t c) {
  std::string out;
  appendUtf8(out, c);
  return out;
}

bool isUtf8Text(std::string_view text) {
  bool multiByte = false;
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII runs are the common case: a word at a time would gain little on a tagline.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    Utf8Char c = utf8At(text, i);
    if (!c.valid) return false;
    multiByte = true;
    i += c.length;
  }
  return multiByte;
}

}  // namespace qcar
