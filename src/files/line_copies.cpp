// Copies of a line found 16 or 32 bytes at a time: a pair of its bytes, or a byte that only a
// whole comparison can judge, picks out the few lines compared whole.
#include "files/line_copies.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/line_rules.h"
#include "files/line_scan.h"
#include "files/line_sweep.h"
#include "text/letter_case.h"

namespace qcar {
namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kNul = 0;

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
// A byte that the fast comparison of printable ASCII lines cannot judge.
bool isUnusual(unsigned char c) { return (c < 0x20 && !isLineEndByte(c)) || c >= 0x7F; }

// How often a folded byte stands in English text, per ten thousand letters, roughly: the
// rarest pair of a line's word is the one to look for.
int frequency(unsigned char c) {
  static constexpr short kLetters[26] = {820, 150, 280, 430, 1270, 220, 200, 610, 700, 15, 80, 400,
                                         240, 670, 750, 190, 10,  600, 630, 910, 280, 100, 240, 15,
                                         200, 7};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= '0' && c <= '9') return 50;
  if (c == '.' || c == ',') return 600;
  if (c == '\'' || c == '-') return 150;
  return 40;
}

// Pairs are taken this far apart at most: nearer bytes tell as much.
constexpr std::size_t kMostDistance = 32;

// A byte a printable ASCII line gives only as itself, in one letter case or the other. (A line
// with a Kelvin sign or a long s, which fold to "k" and "s", is compared whole for its other
// bytes.)
bool canAnchor(unsigned char c) { return c > ' ' && c < 0x7F; }

std::size_t lineStartBefore(const unsigned char* bytes, std::size_t at) {
  while (at > 0 && !isLineEndByte(bytes[at - 1])) --at;
  return at;
}
std::size_t lineEndFrom(const unsigned char* bytes, std::size_t at, std::size_t size) {
  while (at < size && !isLineEndByte(bytes[at])) ++at;
  return at;
}

// A printable ASCII line against a form of printable ASCII, without building either.
bool asciiLineHasForm(const unsigned char* line, std::size_t size, const std::string& form) {
  std::size_t i = 0, k = 0;
  while (i < size && line[i] == ' ') ++i;
  while (i < size) {
    unsigned char c = line[i];
    if (c == ' ') {
      std::size_t j = i;
      while (j < size && line[j] == ' ') ++j;
      if (j == size) break;
      if (k >= form.size() || form[k] != ' ') return false;
      ++k;
      i = j;
      continue;
    }
    c = lowerCasedByte(c);
    if (k >= form.size() || static_cast<unsigned char>(form[k]) != c) return false;
    ++k;
    ++i;
  }
  return k == form.size();
}

// The bytes of a line as readLine gives them: without its NULs.
std::string textOf(const unsigned char* line, std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < size; ++i)
    if (line[i] != kNul) text.push_back(static_cast<char>(line[i]));
  return text;
}

// Whether every character of a line's text (its NULs gone) that is not printable ASCII may fold
// to some: tabs, which are blanks, and the only two letters Unicode folds to ASCII
// ones, the Kelvin sign (to "k") and the long s (to "s") in UTF-8.
bool mayFoldToAscii(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 0x20 && c < 0x7F) || c == '\t') continue;
    if (text.substr(i, 3) == "\xE2\x84\xAA") {
      i += 2;
    } else if (text.substr(i, 2) == "\xC5\xBF") {
      i += 1;
    } else {
      return false;
    }
  }
  return true;
}


// The bytes that pick out a line for a closer look: an unusual byte, or the first byte of the
// pair (both bytes with 0x20 set, as small letters are) when there is one.
struct Probe {
  unsigned char first, second;
  std::size_t distance;
  bool pairs;
};

bool picks(const unsigned char* bytes, std::size_t i, std::size_t size, const Probe& probe) {
  return isUnusual(bytes[i]) || (probe.pairs && i + probe.distance < size &&
                                 (bytes[i] | 0x20) == probe.first &&
                                 (bytes[i + probe.distance] | 0x20) == probe.second);
}

// The first run of bytes from some place on that holds bytes that pick: where it starts, how many
// bytes it covers, and which of them pick (bit k for the byte k after its start).
struct Picked {
  std::size_t at;
  std::size_t span;
  std::uint32_t lanes;
};

// GCC and Clang make these SSE2 or AVX2 on x86-64, NEON on ARM, and plain code anywhere else.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef signed char Signed16 __attribute__((vector_size(16)));
typedef std::uint64_t Words16 __attribute__((vector_size(16)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));
typedef signed char Signed32 __attribute__((vector_size(32)));
typedef std::uint64_t Words32 __attribute__((vector_size(32)));

template <typename Bytes, typename Signed, typename Words>
[[gnu::always_inline]] inline Picked nextPicked(const unsigned char* bytes, std::size_t i,
                                                std::size_t size, const Probe& probe) {
  constexpr std::size_t kLanes = sizeof(Bytes);
  const Bytes first = Bytes{} + probe.first, second = Bytes{} + probe.second;
  const Bytes cr = Bytes{} + kCr, lf = Bytes{} + kLf, lowBit = Bytes{} + 0x20;
  // One more than a byte, taken as signed, is below 0x21 for 0-31 and 127-255.
  const Bytes one = Bytes{} + 1;
  const Signed unusualBelow = Signed{} + 0x21;
  const std::size_t distance = probe.pairs ? probe.distance : 0;
  for (; i + distance + kLanes <= size; i += kLanes) {
    Bytes a, b;
    std::memcpy(&a, bytes + i, kLanes);
    Bytes picked = (Bytes)(((Signed)(a + one) < unusualBelow) & (a != cr) & (a != lf));
    if (probe.pairs) {
      std::memcpy(&b, bytes + i + distance, kLanes);
      picked |= (Bytes)(((a | lowBit) == first) & ((b | lowBit) == second));
    }
    Words words = (Words)picked;
    std::uint64_t any = words[0] | words[1];
    if constexpr (kLanes == 32) any |= words[2] | words[3];
    if (any == 0) continue;
    // Each word's top bits gathered into a byte, as a movemask does.
    std::uint32_t lanes = 0;
    for (std::size_t w = 0; w < kLanes / 8; ++w)
      lanes |= static_cast<std::uint32_t>(
                   ((words[w] & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56)
               << (8 * w);
    return {i, kLanes, lanes};
  }
  for (; i < size; i += 32) {
    std::size_t span = std::min<std::size_t>(32, size - i);
    std::uint32_t lanes = 0;
    for (std::size_t k = 0; k < span; ++k)
      if (picks(bytes, i + k, size, probe)) lanes |= std::uint32_t{1} << k;
    if (lanes) return {i, span, lanes};
  }
  return {size, 0, 0};
}

using PickNext = Picked (*)(const unsigned char*, std::size_t, std::size_t, const Probe&);

Picked nextPicked16(const unsigned char* bytes, std::size_t i, std::size_t size,
                    const Probe& probe) {
  return nextPicked<Bytes16, Signed16, Words16>(bytes, i, size, probe);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) Picked nextPicked32(const unsigned char* bytes, std::size_t i,
                                                    std::size_t size, const Probe& probe) {
  return nextPicked<Bytes32, Signed32, Words32>(bytes, i, size, probe);
}
#endif

PickNext pickNext() {
#if defined(__x86_64__) || defined(__i386__)
  static const PickNext pick = avx2Runs() ? nextPicked32 : nextPicked16;
  return pick;
#else
  return nextPicked16;
#endif
}

}  // namespace

std::string comparedForm(std::string_view line) {
  std::string folded = foldedText(textOf(reinterpret_cast<const unsigned char*>(line.data()),
                                         line.size()));
  std::string form;
  form.reserve(folded.size());
  bool blanks = false;
  for (char c : folded) {
    if (isBlank(static_cast<unsigned char>(c))) {
      blanks = true;
      continue;
    }
    if (blanks && !form.empty()) form.push_back(' ');
    blanks = false;
    form.push_back(c);
  }
  return form;
}

void LineCharsets::see(const unsigned char* line, std::size_t size) {
  if (cp437 || std::none_of(line, line + size, [](unsigned char c) { return c >= 0x80; })) return;
  if (lineCharset(textOf(line, size)) == Charset::Cp437)
    cp437 = true;
  else
    utf8 = true;
}

std::optional<Charset> LineCharsets::charset() const {
  if (cp437) return Charset::Cp437;
  if (utf8) return Charset::Utf8;
  return std::nullopt;
}

CopyFinder::CopyFinder(std::string_view line) : form_(comparedForm(line)) {
  // No line a sweep hands on is as long.
  never_ = form_.size() > kMostSweptLineBytes;
  for (char c : form_)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      asciiForm_ = false;
  // A line of anything but printable ASCII is never copied by one, so only the lines the fast
  // comparison cannot judge are compared.
  if (!asciiForm_) return;
  long best = -1;
  for (std::size_t i = 0; i < form_.size(); ++i) {
    auto a = static_cast<unsigned char>(form_[i]);
    if (!canAnchor(a)) continue;
    // A byte alone, or paired with any after it in its word: blank runs change the distance
    // between words, never within one.
    for (std::size_t j = i; j < form_.size() && j - i <= kMostDistance && form_[j] != ' '; ++j) {
      auto b = static_cast<unsigned char>(form_[j]);
      if (!canAnchor(b)) continue;
      long cost = j == i ? 10000L * frequency(a) : long{frequency(a)} * frequency(b);
      if (best < 0 || cost < best) {
        best = cost;
        first_ = static_cast<unsigned char>(a | 0x20);
        second_ = static_cast<unsigned char>(b | 0x20);
        distance_ = j - i;
        anchorAt_ = i;
      }
    }
  }
}

bool CopyFinder::lineIsCopy(const unsigned char* line, std::size_t size,
                            LineCharsets* charsets) const {
  if (size > kMostSweptLineBytes) return false;
  if (std::none_of(line, line + size, isUnusual))
    return asciiForm_ && asciiLineHasForm(line, size, form_);
  if (charsets) charsets->see(line, size);
  std::string text = textOf(line, size);
  if (asciiForm_ && !mayFoldToAscii(text)) return false;
  return comparedForm(text) == form_;
}

// Line by line, for a line that gives no pair. A blank line is a copy of a blank one, so an
// empty stretch must be a line of its own: not the nothing between a CR and its LF (NULs may
// stand there), nor what follows the last line end.
bool CopyFinder::anyLineIsCopy(const unsigned char* bytes, std::size_t size,
                               unsigned char byteBefore, bool dataEnds,
                               LineCharsets* charsets) const {
  for (std::size_t start = 0; start < size;) {
    std::size_t end = lineEndFrom(bytes, start, size);
    bool nothing = std::all_of(bytes + start, bytes + end, [](unsigned char c) { return c == kNul; });
    if (end == size)
      return dataEnds && !nothing && lineIsCopy(bytes + start, end - start, charsets);
    unsigned char before = start == 0 ? byteBefore : bytes[start - 1];
    bool aLine = !nothing || !(before == kCr && bytes[end] == kLf);
    if (aLine && lineIsCopy(bytes + start, end - start, charsets)) return true;
    start = end + 1;
  }
  return false;
}

// A printable ASCII line around the byte at, where the form's byte anchorAt_ is to stand: the
// form's bytes before it going back to the line's start, and the rest going on to its end, each
// run of blanks one blank. Most lines that hold the pair differ a byte or two away from it.
bool CopyFinder::hasFormAround(const unsigned char* bytes, std::size_t at, std::size_t size) const {
  std::size_t p = at;
  for (std::size_t k = anchorAt_; k > 0; --k) {
    if (p == 0 || isLineEndByte(bytes[p - 1])) return false;
    auto wanted = static_cast<unsigned char>(form_[k - 1]);
    if (wanted == ' ') {
      if (bytes[p - 1] != ' ') return false;
      while (p > 0 && bytes[p - 1] == ' ') --p;
    } else {
      if (lowerCasedByte(bytes[p - 1]) != wanted) return false;
      --p;
    }
  }
  while (p > 0 && bytes[p - 1] == ' ') --p;
  if (p > 0 && !isLineEndByte(bytes[p - 1])) return false;
  p = at;
  for (std::size_t k = anchorAt_; k < form_.size(); ++k) {
    if (p == size) return false;
    auto wanted = static_cast<unsigned char>(form_[k]);
    if (wanted == ' ') {
      if (bytes[p] != ' ') return false;
      while (p < size && bytes[p] == ' ') ++p;
    } else {
      // An unusual byte is judged with its whole line when the search comes to it.
      if (isUnusual(bytes[p]) || lowerCasedByte(bytes[p]) != wanted) return false;
      ++p;
    }
  }
  while (p < size && bytes[p] == ' ') ++p;
  return p == size || isLineEndByte(bytes[p]);
}

bool CopyFinder::holdsCopy(const unsigned char* bytes, std::size_t size,
                           unsigned char byteBefore, bool dataEnds,
                           LineCharsets* charsets) const {
  if (never_ && !charsets) return false;
  if (asciiForm_ && first_ == 0) return anyLineIsCopy(bytes, size, byteBefore, dataEnds, charsets);
  const Probe probe{first_, second_, distance_, first_ != 0};
  const PickNext next = pickNext();
  std::size_t judged = 0;  // the bytes before this were judged with their whole line
  for (std::size_t i = 0; i < size;) {
    Picked picked = next(bytes, i, size, probe);
    for (std::uint32_t lanes = picked.lanes; lanes != 0; lanes &= lanes - 1) {
      std::size_t at = picked.at + static_cast<std::size_t>(__builtin_ctz(lanes));
      if (at < judged) continue;
      if (!isUnusual(bytes[at])) {
        // The pair: the bytes of its line before it are plain, or the line would have been
        // judged whole already.
        if (hasFormAround(bytes, at, size)) return true;
        continue;
      }
      std::size_t start = lineStartBefore(bytes, at);
      std::size_t end = lineEndFrom(bytes, at, size);
      if (lineIsCopy(bytes + start, end - start, charsets)) return true;
      judged = end + 1;
    }
    i = std::max(picked.at + picked.span, judged);
  }
  return false;
}

bool fileHoldsCopy(int fd, const CopyFinder& finder, off_t dataEnd, LineCharsets* charsets) {
  return sweepLines(
      fd,
      [&finder, charsets](const unsigned char* bytes, std::size_t size, unsigned char byteBefore,
                          bool dataEnds) {
        return finder.holdsCopy(bytes, size, byteBefore, dataEnds, charsets);
      },
      dataEnd);
}

}  // namespace qcar
