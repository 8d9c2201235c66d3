// Character widths from Unicode's East Asian Width and general categories, in one range table.
#include "text/char_width.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace qcar {
namespace {

enum class Width : std::uint8_t { Zero, Wide, Unknown };

struct WidthRange {
  char32_t first;
  char32_t last;
  Width width;
};

// Sorted, apart from one another; every character outside them takes one column.
constexpr WidthRange kRanges[] = {
#include "text/char_width_table.inc"
};

}  // namespace

int columnWidth(char32_t c) {
  // ASCII and Latin-1's letters are the common case and take one column; C1 controls take
  // none that a terminal agrees on.
  if (c < 0x80) return 1;
  if (c < 0xA0) return -1;
  // Nothing below the combining diacritics but the soft hyphen is other than one column.
  if (c < 0x300) return c == 0xAD ? 0 : 1;
  const WidthRange* end = std::end(kRanges);
  const WidthRange* range = std::upper_bound(
      std::begin(kRanges), end, c, [](char32_t v, const WidthRange& r) { return v < r.first; });
  if (range == std::begin(kRanges)) return 1;
  --range;
  if (c > range->last) return 1;
  switch (range->width) {
    case Width::Zero: return 0;
    case Width::Wide: return 2;
    case Width::Unknown: return -1;
  }
  return 1;
}

std::size_t columnsOf(std::u32string_view characters) {
  std::size_t columns = 0;
  for (char32_t c : characters) {
    int width = columnWidth(c);
    columns += width < 0 ? 1 : static_cast<std::size_t>(width);
  }
  return columns;
}

}  // namespace qcar
