// Line ends found 64 bytes at a time; blocks with anything unusual go byte by byte.
#include "console/line_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qcar {
namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kNul = 0;
constexpr unsigned char kCtrlZ = 26;

// One byte through the line rules; true when it ended a line.
inline bool step(unsigned char b, LineScanState& s) {
  if (b == kNul) return false;
  if (b == kCtrlZ) {
    s.ended = true;
    return false;
  }
  if (s.dropLineFeed) {
    s.dropLineFeed = false;
    if (b == kLf) return false;
  }
  if (b == kCr && !s.keptLineFeed) {
    s.dropLineFeed = true;
    s.lineOpen = false;
    return true;
  }
  s.lineOpen = true;
  s.keptLineFeed = b == kLf;
  return false;
}

struct BlockMasks {
  std::uint64_t cr, lf, unusual;
};

inline BlockMasks masksOf(const unsigned char* p) {
  BlockMasks m{0, 0, 0};
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i nul = _mm_setzero_si128();
  const __m128i sub = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  for (int k = 0; k < 4; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    int shift = 16 * k;
    m.cr |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
            << shift;
    m.lf |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
            << shift;
    __m128i odd = _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, sub));
    m.unusual |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(odd))) << shift;
  }
#else
  for (int i = 0; i < 64; ++i) {
    std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == kCr) m.cr |= bit;
    if (p[i] == kLf) m.lf |= bit;
    if (p[i] == kNul || p[i] == kCtrlZ) m.unusual |= bit;
  }
#endif
  return m;
}

}  // namespace

std::size_t scanLineEndsSlowly(const unsigned char* bytes, std::size_t size,
                               LineScanState& state, std::uint64_t limit, std::uint64_t& ends) {
  std::size_t i = 0;
  while (i < size && !state.ended && ends < limit) {
    if (step(bytes[i++], state)) ++ends;
  }
  return i;
}

std::size_t scanLineEnds(const unsigned char* bytes, std::size_t size, LineScanState& state,
                         std::uint64_t limit, std::uint64_t& ends) {
  std::size_t i = 0;
  while (size - i >= 64 && !state.ended && ends < limit) {
    const unsigned char* p = bytes + i;
    BlockMasks m = masksOf(p);
    // A CR can be kept in its line only right after a kept LF. A CR after an LF after a CR is
    // decided by that earlier CR, so a chain of blank lines needs no slow pass.
    // The first two bytes look back into the previous block through the state.
    std::uint64_t doubtful = m.cr & (m.lf << 1) & ~(m.cr << 2) & ~std::uint64_t{3};
    if ((m.cr & 1) && state.keptLineFeed) doubtful |= 1;
    if ((m.cr & 2) && (m.lf & 1) && !state.dropLineFeed) doubtful |= 2;
    if (m.unusual || doubtful) {
      i += scanLineEndsSlowly(p, 64, state, limit, ends);
      continue;
    }
    std::uint64_t found = static_cast<std::uint64_t>(__builtin_popcountll(m.cr));
    if (ends + found >= limit) {
      // Stop right after the line end that reaches the limit.
      std::uint64_t crs = m.cr;
      for (std::uint64_t k = limit - ends; k > 1; --k) crs &= crs - 1;
      int at = __builtin_ctzll(crs);
      ends = limit;
      state.dropLineFeed = true;
      state.keptLineFeed = false;
      state.lineOpen = false;
      return i + static_cast<std::size_t>(at) + 1;
    }
    ends += found;
    if (m.cr) {
      int last = 63 - __builtin_clzll(m.cr);
      if (last == 63) {
        state.dropLineFeed = true;
        state.keptLineFeed = false;
        state.lineOpen = false;
      } else if (last == 62 && p[63] == kLf) {
        state.dropLineFeed = false;
        state.keptLineFeed = false;
        state.lineOpen = false;
      } else {
        state.dropLineFeed = false;
        state.keptLineFeed = p[63] == kLf;
        state.lineOpen = true;
      }
    } else {
      // No line end here: an LF dropped at the start still leaves 63 bytes of data.
      state.dropLineFeed = false;
      state.keptLineFeed = p[63] == kLf;
      state.lineOpen = true;
    }
    i += 64;
  }
  return i + scanLineEndsSlowly(bytes + i, size - i, state, limit, ends);
}

}  // namespace qcar
