// Line ends counted 4 KB or 64 bytes at a time; anything unusual goes byte by byte.
//
// The fast paths lean on one consequence of the rules: where there is no NUL and no Ctrl-Z,
// every CR ends a line, and every LF does too unless the byte right before it is a CR. They
// hand every other stretch to stepLine.
#include "files/line_scan.h"

#include <algorithm>

// QCAR_SCAN_PORTABLE leaves out every vector path and QCAR_SCAN_NO_AVX2 the AVX2 one, so that
// the tests run each path on any machine.
#if defined(__SSE2__) && !defined(QCAR_SCAN_PORTABLE)
#include <emmintrin.h>
#define QCAR_SSE2 1
#endif
#if (defined(__x86_64__) || defined(__i386__)) && !defined(QCAR_SCAN_PORTABLE) && \
    !defined(QCAR_SCAN_NO_AVX2)
#include <cpuid.h>
#include <immintrin.h>
#define QCAR_AVX2 1
#endif

namespace qcar {
namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kNul = 0;

// The state after a plain stretch of bytes (no NUL, no Ctrl-Z) that ends in this byte: the one
// its last byte leaves by itself, since no byte before it changes what the rules make of it.
void settleAfterPlain(unsigned char last, LineScanState& s) {
  s = LineScanState{};
  stepLine(last, s);
}

struct BlockMasks {
  std::uint64_t cr, lf, unusual;
};

inline BlockMasks masksOf(const unsigned char* p) {
  BlockMasks m{0, 0, 0};
#if defined(QCAR_SSE2)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i nul = _mm_set1_epi8(static_cast<char>(kNul));
  const __m128i sub = _mm_set1_epi8(static_cast<char>(kEndMark));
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
    if (p[i] == kNul || p[i] == kEndMark) m.unusual |= bit;
  }
#endif
  return m;
}

}  // namespace

std::size_t scanLineEndsSlowly(const unsigned char* bytes, std::size_t size, LineScanState& state,
                               std::uint64_t limit, std::uint64_t& ends) {
  std::size_t i = 0;
  while (i < size && !state.ended && ends < limit) {
    if (stepLine(bytes[i++], state) == LineByte::LineEnd) ++ends;
  }
  return i;
}

namespace {

// 64 bytes at a time: a block without NUL and Ctrl-Z is settled from its masks, any other goes
// byte by byte.
std::size_t scanBlocks(const unsigned char* bytes, std::size_t size, LineScanState& state,
                       std::uint64_t limit, std::uint64_t& ends) {
  std::size_t i = 0;
  while (size - i >= 64 && !state.ended && ends < limit) {
    const unsigned char* p = bytes + i;
    BlockMasks m = masksOf(p);
    if (m.unusual) {
      i += scanLineEndsSlowly(p, 64, state, limit, ends);
      continue;
    }
    // An LF right after a CR is that CR's line end; the first byte looks back through the state.
    std::uint64_t crBefore = (m.cr << 1) | (state.dropLineFeed ? 1 : 0);
    std::uint64_t lineEnds = m.cr | (m.lf & ~crBefore);
    std::uint64_t found = static_cast<std::uint64_t>(__builtin_popcountll(lineEnds));
    if (ends + found >= limit) {
      // Stop right after the line end that reaches the limit.
      for (std::uint64_t k = limit - ends; k > 1; --k) lineEnds &= lineEnds - 1;
      int at = __builtin_ctzll(lineEnds);
      ends = limit;
      settleAfterPlain(p[at], state);
      return i + static_cast<std::size_t>(at) + 1;
    }
    ends += found;
    settleAfterPlain(p[63], state);
    i += 64;
  }
  return i + scanLineEndsSlowly(bytes + i, size - i, state, limit, ends);
}

// Whole chunks are counted at the speed of memory when they are plain: no NUL and no Ctrl-Z.
// Each function reads p[-1] as well, and n is a multiple of 32. A chunk is kChunk bytes, or the
// whole 64-byte blocks left in the bytes given, down to kShortestChunk.
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kShortestChunk = 256;
using PlainCounter = bool (*)(const unsigned char* p, std::size_t n, std::uint64_t& lineEnds);

#if defined(QCAR_AVX2)
__attribute__((target("avx2"))) bool countPlainAvx2(const unsigned char* p, std::size_t n,
                                                    std::uint64_t& lineEnds) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i sub = _mm256_set1_epi8(static_cast<char>(kEndMark));
  const __m256i zero = _mm256_setzero_si256();
  __m256i odd = zero;
  __m256i counts = zero;  // per byte lane; n / 32 stays below 256
  for (std::size_t i = 0; i < n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
    __m256i ending = _mm256_or_si256(
        _mm256_cmpeq_epi8(v, cr),
        _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(v, lf)));
    odd = _mm256_or_si256(odd,
                          _mm256_or_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(v, sub)));
    counts = _mm256_sub_epi8(counts, ending);
  }
  if (!_mm256_testz_si256(odd, odd)) return false;
  __m256i sums = _mm256_sad_epu8(counts, zero);
  lineEnds =
      static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  return true;
}
#endif

#if defined(QCAR_SSE2)
bool countPlainSse2(const unsigned char* p, std::size_t n, std::uint64_t& lineEnds) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i sub = _mm_set1_epi8(static_cast<char>(kEndMark));
  const __m128i zero = _mm_setzero_si128();
  __m128i odd = zero;
  std::uint64_t total = 0;
  for (std::size_t start = 0; start < n; start += 16 * 255) {
    __m128i counts = zero;
    std::size_t stop = std::min(n, start + 16 * 255);
    for (std::size_t i = start; i < stop; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
      __m128i ending =
          _mm_or_si128(_mm_cmpeq_epi8(v, cr),
                       _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(v, lf)));
      odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, sub)));
      counts = _mm_sub_epi8(counts, ending);
    }
    __m128i sums = _mm_sad_epu8(counts, zero);
    total += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(odd, zero)) != 0xFFFF) return false;
  lineEnds = total;
  return true;
}
#endif

#if defined(QCAR_AVX2)
// AVX2 that the processor has and the system keeps across task switches (OSXSAVE, and XGETBV's
// SSE and AVX state bits). Asked here at the first count rather than through
// __builtin_cpu_supports, whose constructor asks the processor a dozen questions at every start,
// each one a trip to the hypervisor in a virtual machine.
bool hasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
  if (!__get_cpuid(1, &a, &b, &c, &d) || (c & (kOsxsave | kAvx)) != (kOsxsave | kAvx))
    return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & kAvx2) != 0;
}
#endif

PlainCounter plainCounter() {
#if defined(QCAR_AVX2)
  if (hasAvx2()) return countPlainAvx2;
#endif
#if defined(QCAR_SSE2)
  return countPlainSse2;
#else
  return nullptr;
#endif
}

// The counter for this machine, chosen at the first count.
PlainCounter countPlain() {
  static const PlainCounter counter = plainCounter();
  return counter;
}

}  // namespace

bool avx2Runs() {
#if defined(QCAR_AVX2)
  static const bool runs = hasAvx2();
  return runs;
#else
  return false;
#endif
}

std::size_t scanLineEnds(const unsigned char* bytes, std::size_t size, LineScanState& state,
                         std::uint64_t limit, std::uint64_t& ends) {
  constexpr std::size_t kHead = 16;
  std::size_t i = 0;
  const PlainCounter counter = size >= kHead + kShortestChunk ? countPlain() : nullptr;
  while (counter && size - i >= kHead + kShortestChunk && !state.ended && ends < limit) {
    // A few bytes by the rules first, so that the chunk's first byte has a byte before it.
    i += scanLineEndsSlowly(bytes + i, kHead, state, limit, ends);
    if (state.ended || ends >= limit) return i;
    const unsigned char* p = bytes + i;
    std::size_t n = std::min(kChunk, (size - i) / 64 * 64);
    // The counter takes an LF at the chunk's start for a CR's when the byte before is a CR;
    // the state says whether it is (a NUL may stand between them).
    bool joinsPlainly = !(p[0] == kLf && state.dropLineFeed != (p[-1] == kCr));
    std::uint64_t found = 0;
    if (joinsPlainly && counter(p, n, found) && ends + found < limit) {
      ends += found;
      i += n;
      settleAfterPlain(p[n - 1], state);
    } else {
      i += scanBlocks(p, n, state, limit, ends);
    }
  }
  return i + scanBlocks(bytes + i, size - i, state, limit, ends);
}

}  // namespace qcar
