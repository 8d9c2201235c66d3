// Typed UTF-8 made CP437, a byte a character.
#include "text/typed_text.h"

#include "text/cp437.h"
#include "text/utf8.h"

namespace qcar {

char typedCp437Byte(char32_t c) {
  int byte = unicodeToCp437(c);
  if (byte < 32 || byte == 127) return '?';
  return static_cast<char>(byte);
}

std::string typedUtf8AsCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = utf8SequenceLength(lead);
    if (length == 1) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (length > 0 && end < i + length && end < text.size() &&
           utf8Continues(text.substr(i, end - i), static_cast<unsigned char>(text[end])))
      ++end;
    if (length == 0 || end != i + length) {
      // A byte that begins nothing is "?" by itself; a character cut short, one "?" for all
      // the bytes it had.
      out.push_back('?');
      i = end;
      continue;
    }
    out.push_back(typedCp437Byte(utf8Value(text.substr(i, length))));
    i = end;
  }
  return out;
}

}  // namespace qcar
