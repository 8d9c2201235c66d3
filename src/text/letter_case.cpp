// Letter case folded the Unicode way, one character to one, from one sorted table.
#include "text/letter_case.h"

#include <algorithm>
#include <iterator>

#include "text/composition.h"
#include "text/utf8.h"

namespace qcar {
namespace {

struct Fold {
  char32_t c;
  char32_t folded;
};

// Sorted by character; ASCII is not in it.
constexpr Fold kFolds[] = {
#include "text/case_fold_table.inc"
};

}  // namespace

char32_t foldedCase(char32_t c) {
  if (c < 0x80) return lowerCasedByte(c);
  const Fold* end = std::end(kFolds);
  const Fold* found =
      std::lower_bound(std::begin(kFolds), end, c, [](const Fold& f, char32_t v) { return f.c < v; });
  return found != end && found->c == c ? found->folded : c;
}

std::string foldedText(std::string_view text, Charset charset) {
  std::string folded(text);
  // ASCII, the common line, needs no decoding.
  bool ascii = true;
  for (char& c : folded) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    c = lowerCasedByte(c);
  }
  if (ascii) return folded;
  std::u32string characters = decodeText(text, charset);
  composeMarks(characters);
  folded.clear();
  for (char32_t c : characters) appendUtf8(folded, foldedCase(c));
  return folded;
}

std::string foldedText(std::string_view text) { return foldedText(text, lineCharset(text)); }

}  // namespace qcar
