// Line ends found 64 bytes at a time; blocks with anything unusual go byte by byte.
#include "console/line_scan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QCAR_X86 1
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

namespace {

// 64 bytes at a time: a block with nothing unusual is settled from its masks, any other goes
// byte by byte.
std::size_t scanBlocks(const unsigned char* bytes, std::size_t size, LineScanState& state,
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

// Whole chunks are counted at the speed of memory when they are plain: no NUL, no Ctrl-Z and
// no CR right after an LF that is kept in its line (an LF after a CR is dropped, so a CR after
// "CR LF" is plain). Every CR of a plain chunk ends a line. Each function reads p[-2] and p[-1]
// as well, and n is a multiple of 32.
constexpr std::size_t kChunk = 4096;
using PlainCounter = bool (*)(const unsigned char* p, std::size_t n, std::uint64_t& crs);

#if defined(QCAR_X86)
__attribute__((target("avx2"))) bool countPlainAvx2(const unsigned char* p, std::size_t n,
                                                    std::uint64_t& crs) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i sub = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
  const __m256i zero = _mm256_setzero_si256();
  __m256i odd = zero;
  __m256i counts = zero;  // per byte lane; n / 32 stays below 256
  for (std::size_t i = 0; i < n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
    __m256i twoBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 2));
    __m256i isCr = _mm256_cmpeq_epi8(v, cr);
    __m256i keptCr = _mm256_andnot_si256(_mm256_cmpeq_epi8(twoBefore, cr),
                                         _mm256_and_si256(isCr, _mm256_cmpeq_epi8(before, lf)));
    odd = _mm256_or_si256(odd, _mm256_or_si256(keptCr, _mm256_or_si256(_mm256_cmpeq_epi8(v, zero),
                                                                      _mm256_cmpeq_epi8(v, sub))));
    counts = _mm256_sub_epi8(counts, isCr);
  }
  if (!_mm256_testz_si256(odd, odd)) return false;
  __m256i sums = _mm256_sad_epu8(counts, zero);
  crs = static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                   _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  return true;
}
#endif

#if defined(__SSE2__)
bool countPlainSse2(const unsigned char* p, std::size_t n, std::uint64_t& crs) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i sub = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  const __m128i zero = _mm_setzero_si128();
  __m128i odd = zero;
  std::uint64_t total = 0;
  for (std::size_t start = 0; start < n; start += 16 * 255) {
    __m128i counts = zero;
    std::size_t stop = std::min(n, start + 16 * 255);
    for (std::size_t i = start; i < stop; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
      __m128i twoBefore = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 2));
      __m128i isCr = _mm_cmpeq_epi8(v, cr);
      __m128i keptCr = _mm_andnot_si128(_mm_cmpeq_epi8(twoBefore, cr),
                                        _mm_and_si128(isCr, _mm_cmpeq_epi8(before, lf)));
      odd = _mm_or_si128(odd, _mm_or_si128(keptCr, _mm_or_si128(_mm_cmpeq_epi8(v, zero),
                                                               _mm_cmpeq_epi8(v, sub))));
      counts = _mm_sub_epi8(counts, isCr);
    }
    __m128i sums = _mm_sad_epu8(counts, zero);
    total += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(odd, zero)) != 0xFFFF) return false;
  crs = total;
  return true;
}
#endif

PlainCounter plainCounter() {
#if defined(QCAR_X86)
  if (__builtin_cpu_supports("avx2")) return countPlainAvx2;
#endif
#if defined(__SSE2__)
  return countPlainSse2;
#else
  return nullptr;
#endif
}

const PlainCounter kCountPlain = plainCounter();

}  // namespace

std::size_t scanLineEnds(const unsigned char* bytes, std::size_t size, LineScanState& state,
                         std::uint64_t limit, std::uint64_t& ends) {
  constexpr std::size_t kHead = 16;
  std::size_t i = 0;
  while (kCountPlain && size - i >= kHead + kChunk && !state.ended && ends < limit) {
    // A few bytes by the rules first, so that the chunk's first bytes have data before them.
    i += scanLineEndsSlowly(bytes + i, kHead, state, limit, ends);
    if (state.ended || ends >= limit) return i;
    const unsigned char* p = bytes + i;
    // Where the chunk meets those bytes, the state must agree with what the counter assumes.
    bool joinsPlainly = !(state.keptLineFeed && p[0] == kCr) && !(p[-1] == kCr && !state.dropLineFeed);
    std::uint64_t crs = 0;
    if (joinsPlainly && kCountPlain(p, kChunk, crs) && ends + crs < limit) {
      ends += crs;
      i += kChunk;
      unsigned char last = p[kChunk - 1], before = p[kChunk - 2];
      state.dropLineFeed = last == kCr;
      state.keptLineFeed = last == kLf && before != kCr;
      state.lineOpen = !(last == kCr || (last == kLf && before == kCr));
    } else {
      i += scanBlocks(p, kChunk, state, limit, ends);
    }
  }
  return i + scanBlocks(bytes + i, size - i, state, limit, ends);
}

}  // namespace qcar
