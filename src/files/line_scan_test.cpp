// Tests of the fast line scan: it counts what the byte-by-byte rules count, on any bytes.
#include "files/line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "support/line_cases.h"

namespace qcar {
namespace {

using namespace std::string_literals;

struct Result {
  std::uint64_t ends;
  std::size_t used;
  bool open, ended;
};

Result scan(const std::string& bytes, bool fast, std::uint64_t limit = UINT64_MAX,
            std::size_t chunk = 0) {
  LineScanState state;
  std::uint64_t ends = 0;
  std::size_t used = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (chunk == 0) chunk = bytes.size();
  while (used < bytes.size() && !state.ended && ends < limit) {
    std::size_t n = std::min(chunk, bytes.size() - used);
    used += fast ? scanLineEnds(p + used, n, state, limit, ends)
                 : scanLineEndsSlowly(p + used, n, state, limit, ends);
  }
  return {ends, used, state.lineOpen, state.ended};
}

// The fast scan, given the bytes in pieces of this size (0: all at once), against the rules.
void expectScansAgree(const std::string& bytes, std::uint64_t limit, std::size_t chunk) {
  Result slow = scan(bytes, false, limit);
  Result fast = scan(bytes, true, limit, chunk);
  ASSERT_EQ(fast.ends, slow.ends);
  ASSERT_EQ(fast.used, slow.used);
  ASSERT_EQ(fast.open, slow.open);
  ASSERT_EQ(fast.ended, slow.ended);
}

TEST(LineScan, FastScanAgreesWithTheByteRulesOnAnyBytes) {
  // Bytes drawn mostly from the ones the rules care about, in long runs so the 64-byte blocks
  // meet every neighbourhood of CR, LF, NUL and Ctrl-Z.
  std::mt19937 random(12345);
  const char alphabet[] = {'\r', '\n', 'a', 'b', ' ', '\0', '\x1a', '\r', '\n', 'x'};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    std::size_t size = random() % 400;
    int zBias = random() % 4;  // most inputs have no Ctrl-Z, so they run to the end
    for (std::size_t i = 0; i < size; ++i) {
      char c = alphabet[random() % sizeof alphabet];
      if (c == '\x1a' && zBias != 0) c = 'z';
      if (c == '\0' && round % 2) c = 'n';
      if (round % 3 == 0 && c != '\r' && c != '\n') c = 'q';
      bytes.push_back(c);
    }
    std::uint64_t limit = round % 5 == 0 ? random() % 20 + 1 : UINT64_MAX;
    std::size_t chunk = round % 7 == 0 ? random() % 100 + 1 : 0;
    ASSERT_NO_FATAL_FAILURE(expectScansAgree(bytes, limit, chunk)) << round;
  }
}

TEST(LineScan, ChunkCountingAgreesOnLongMostlyPlainText) {
  // Long texts of ordinary lines with an odd byte or pair here and there, so that whole chunks
  // are counted at speed and the odd ones fall back to the rules.
  std::string plain;
  while (plain.size() < 9000) plain += "an ordinary line of text\r\n";
  // A counted chunk begins after 16 bytes taken by the rules: put an LF there after a CR, after
  // a NUL after a CR, after a NUL alone, and after an LF.
  for (const std::string& start : {std::string(15, 'a') + "\r\n", std::string(14, 'a') + "\r\0\n"s,
                                   std::string(15, 'a') + "\0\n"s, std::string(15, 'a') + "\n\n",
                                   std::string(16, 'a') + "\r", std::string(15, 'a') + "\n\r\n"}) {
    ASSERT_NO_FATAL_FAILURE(expectScansAgree(start + plain, UINT64_MAX, 0)) << start;
    ASSERT_NO_FATAL_FAILURE(expectScansAgree(start + plain, 1, 0)) << start;
  }

  std::mt19937 random(777);
  const std::string odd[] = {"\n\r", "\r\n\r", "\0"s, "\x1a", "\n", "\r", "\r\n\n\r", "\r\r"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    std::size_t size = 4000 + random() % 30000;
    int oddEvery = 50 + static_cast<int>(random() % 5000);
    while (bytes.size() < size) {
      if (static_cast<int>(random() % oddEvery) == 0) {
        const std::string& o = odd[random() % std::size(odd)];
        if (o == "\x1a" && round % 4) continue;
        bytes += o;
      } else {
        bytes += std::string(random() % 60, 'a' + static_cast<char>(random() % 26));
        bytes += random() % 7 ? "\r\n" : "\r";
      }
    }
    std::uint64_t limit = round % 3 == 0 ? random() % 500 + 1 : UINT64_MAX;
    std::size_t chunk = round % 5 == 0 ? random() % 9000 + 1 : 0;
    ASSERT_NO_FATAL_FAILURE(expectScansAgree(bytes, limit, chunk)) << round;
  }
}

TEST(LineScan, CountsLineEndsByTheRules) {
  for (const auto& c : testing::lineCases()) {
    Result r = scan(c.bytes, true);
    EXPECT_EQ(r.ends + (r.open ? 1 : 0), c.lines.size()) << c.bytes;
    // Again as a long text of itself, so that the block and chunk counters see it.
    std::string many;
    while (many.size() < 3 * 4096) many += c.bytes.empty() ? "\r\n" : c.bytes;
    EXPECT_EQ(scan(many, true).ends, scan(many, false).ends) << c.bytes;
  }
  // Ctrl-Z ends the data.
  Result r = scan("a\r\nb\x1a\r\nc\r\n", true);
  EXPECT_EQ(r.ends, 1u);
  EXPECT_TRUE(r.open);
  EXPECT_TRUE(r.ended);
}

}  // namespace
}  // namespace qcar
