// Canonical composition of a letter and its marks, as NFC does it, from one table of pairs.
#include "text/composition.h"

#include <algorithm>
#include <iterator>
#include <vector>


namespace qcar {
namespace {

// Pairs a letter with the mark after it and undoes such a pair, both from one table. Text runs
// through composeMarks, which asks composedCharacter about each neighbouring pair; Hangul is
// settled there by arithmetic before the table is searched. baseCharacter searches a copy sorted
// by result, and 0 means no match in either direction.
struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

// Sorted by base, then mark.
constexpr Composition kCompositions[] = {
#include "text/composition_table.inc"
};

// Hangul syllables are composed by arithmetic, not listed.
constexpr char32_t kHangulFirst = 0xAC00, kLeadFirst = 0x1100, kVowelFirst = 0x1161,
                   kTrailFirst = 0x11A7;
// The 28 trails include "none", so kTrailFirst itself stands for no trail and real ones start one
// above it.
constexpr char32_t kLeads = 19, kVowels = 21, kTrails = 28;

}  // namespace

char32_t composedCharacter(char32_t base, char32_t mark) {
  // U+1112 and U+1161 give 0xAC00 + (18 * 21 + 0) * 28 = U+D558.
  if (base >= kLeadFirst && base < kLeadFirst + kLeads && mark >= kVowelFirst &&
      mark < kVowelFirst + kVowels)
    return kHangulFirst + ((base - kLeadFirst) * kVowels + (mark - kVowelFirst)) * kTrails;
  // A remainder of 0 means the syllable has no trail yet; U+D558 with U+11AB adds 4, giving
  // U+D55C.
  if (base >= kHangulFirst && base < kHangulFirst + kLeads * kVowels * kTrails &&
      (base - kHangulFirst) % kTrails == 0 && mark > kTrailFirst && mark < kTrailFirst + kTrails)
    return base + (mark - kTrailFirst);
  const Composition* end = std::end(kCompositions);
  const Composition* found = std::lower_bound(
      std::begin(kCompositions), end, Composition{base, mark, 0},
      [](const Composition& a, const Composition& b) {
        return a.base != b.base ? a.base < b.base : a.mark < b.mark;
      });
  return found != end && found->base == base && found->mark == mark ? found->composed : 0;
}

char32_t baseCharacter(char32_t composed) {
  // The table sorted the other way, made once: only conversions to CP437 ask.
  static const std::vector<Composition> byComposed = [] {
    std::vector<Composition> sorted(std::begin(kCompositions), std::end(kCompositions));
    std::sort(sorted.begin(), sorted.end(),
              [](const Composition& a, const Composition& b) { return a.composed < b.composed; });
    return sorted;
  }();
  auto found = std::lower_bound(
      byComposed.begin(), byComposed.end(), composed,
      [](const Composition& a, char32_t c) { return a.composed < c; });
  return found != byComposed.end() && found->composed == composed ? found->base : 0;
}

void composeMarks(std::u32string& characters) {
  // kept never passes i, so writing in place cannot overwrite a character still to be read.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    char32_t c = characters[i];
    if (kept > 0 && c >= 0x300) {
      char32_t joined = composedCharacter(characters[kept - 1], c);
      if (joined != 0) {
        // The joined letter stays last, so the next mark is tried against it.
        characters[kept - 1] = joined;
        continue;
      }
    }
    characters[kept++] = c;
  }
  characters.resize(kept);
}

}  // namespace qcar
