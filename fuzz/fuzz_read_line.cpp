// Fuzzes the tagline reader: readLine, countLines and skipLines against the plain line rules
// (linesOf), and the fast line scanner against the byte-at-a-time one.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "files/line_rules.h"
#include "files/line_scan.h"
#include "fuzz_support.h"
#include "system/run_error.h"

namespace qcar::fuzzing {
namespace {

constexpr char kTagFile[] = "TAGLINES";
constexpr int kFile = 3;

struct Expected {
  std::vector<std::string> lines;
  // The first line readLine refuses as too long (14); lines.size() when none is.
  std::size_t firstTooLong;
};

Expected expectedOf(std::string_view bytes) {
  Expected e{linesOf(bytes), 0};
  e.firstTooLong = e.lines.size();
  for (std::size_t i = 0; i < e.lines.size(); ++i) {
    if (e.lines[i].size() > kMaxLineLength) {
      e.firstTooLong = i;
      break;
    }
  }
  return e;
}

void openTags() {
  openFile(kTagFile, kFile, FileMode::Input, FileAccess::Read, FileSharing::Shared);
}

// The run-time error a step raises, or 0.
template <typename Step>
int errorOf(Step step) {
  try {
    step();
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

// Reads line k with readLine and checks it, the refusal of a long line included.
void checkReadsLine(const Expected& e, std::size_t k) {
  if (k >= e.lines.size()) {
    FUZZ_CHECK(atEndOfFile(kFile));
    FUZZ_CHECK(errorOf([] { readLine(kFile); }) == 62);
    return;
  }
  FUZZ_CHECK(!atEndOfFile(kFile));
  std::string line;
  int code = errorOf([&line] { line = readLine(kFile); });
  if (e.lines[k].size() > kMaxLineLength) {
    FUZZ_CHECK(code == 14);
    return;
  }
  FUZZ_CHECK(code == 0);
  FUZZ_CHECK(line == e.lines[k]);
}

void checkReadToTheEnd(const Expected& e) {
  openTags();
  std::size_t read = 0;
  int code = errorOf([&] {
    while (!atEndOfFile(kFile)) {
      std::string line = readLine(kFile);
      FUZZ_CHECK(read < e.lines.size());
      FUZZ_CHECK(line == e.lines[read]);
      ++read;
    }
  });
  if (e.firstTooLong < e.lines.size()) {
    FUZZ_CHECK(code == 14 && read == e.firstTooLong);
  } else {
    FUZZ_CHECK(code == 0 && read == e.lines.size());
    FUZZ_CHECK(errorOf([] { readLine(kFile); }) == 62);
  }
  closeFile(kFile);
}

void checkCount(const Expected& e) {
  openTags();
  FUZZ_CHECK(countLines(kFile) == e.lines.size());
  FUZZ_CHECK(atEndOfFile(kFile));
  closeFile(kFile);
}

// skipLines(k) then readLine gives line k; skipping past the last line raises 62.
void checkSkip(const Expected& e, std::size_t k) {
  openTags();
  int code = errorOf([k] { skipLines(kFile, k); });
  if (k > e.lines.size()) {
    FUZZ_CHECK(code == 62);
  } else {
    FUZZ_CHECK(code == 0);
    checkReadsLine(e, k);
  }
  closeFile(kFile);
}

// Reads, skips and reads again on one open file, so that the reader and the scanner hand
// their state to each other.
void checkMixed(const Expected& e, Dice& dice) {
  std::size_t n = e.lines.size();
  openTags();
  std::size_t at = 0;
  for (int step = 0; step < 6 && at <= n; ++step) {
    if (dice.below(2)) {
      std::size_t count = dice.below(n + 2 - at);
      int code = errorOf([count] { skipLines(kFile, count); });
      if (at + count > n) {
        FUZZ_CHECK(code == 62);
        break;
      }
      FUZZ_CHECK(code == 0);
      at += count;
    } else {
      checkReadsLine(e, at);
      if (at < n && e.lines[at].size() > kMaxLineLength) break;  // the reader stops mid-line
      ++at;
    }
  }
  closeFile(kFile);
}

bool sameState(const LineScanState& a, const LineScanState& b) {
  return a.dropLineFeed == b.dropLineFeed && a.lineOpen == b.lineOpen && a.ended == b.ended;
}

// A state a reader can be in between two runs of bytes: right after a CR, or not, with a line
// open or not (never both: a CR ends its line).
LineScanState startState(std::uint64_t pick) {
  LineScanState s;
  s.dropLineFeed = pick % 3 == 1;
  s.lineOpen = pick % 3 == 2;
  return s;
}

// The fast scanner and the slow one, step by step with the same limits from the same state.
void checkScannersAgree(const unsigned char* bytes, std::size_t size, Dice& dice) {
  LineScanState fast = startState(dice.below(6));
  LineScanState slow = fast;
  std::uint64_t fastEnds = dice.below(3);
  std::uint64_t slowEnds = fastEnds;
  std::size_t at = 0;
  for (int step = 0; step < 64 && at <= size && !fast.ended; ++step) {
    std::uint64_t limit;
    switch (dice.below(4)) {
      case 0:
        limit = UINT64_MAX;
        break;
      case 1:
        limit = fastEnds;  // nothing may be used
        break;
      default:
        limit = fastEnds + 1 + dice.below(size / 8 + 2);
    }
    std::size_t fastUsed = scanLineEnds(bytes + at, size - at, fast, limit, fastEnds);
    std::size_t slowUsed = scanLineEndsSlowly(bytes + at, size - at, slow, limit, slowEnds);
    FUZZ_CHECK(fastUsed == slowUsed);
    FUZZ_CHECK(fastEnds == slowEnds);
    FUZZ_CHECK(sameState(fast, slow));
    FUZZ_CHECK(fastUsed <= size - at);
    // A limit reached stops right after a line end; a limit not reached uses everything.
    if (fastEnds < limit && !fast.ended) FUZZ_CHECK(fastUsed == size - at);
    if (fastEnds == limit && fastUsed > 0)
      FUZZ_CHECK(bytes[at + fastUsed - 1] == '\r' || bytes[at + fastUsed - 1] == '\n');
    at += fastUsed;
    if (at == size) break;
  }
}

// The fast scanner over the bytes cut into pieces, as refills cut a file, finds what the slow
// one finds in one go.
void checkPiecesAgree(const unsigned char* bytes, std::size_t size, Dice& dice) {
  LineScanState whole;
  std::uint64_t wholeEnds = 0;
  std::size_t wholeUsed = scanLineEndsSlowly(bytes, size, whole, UINT64_MAX, wholeEnds);

  LineScanState pieces;
  std::uint64_t piecesEnds = 0;
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < size && !pieces.ended) {
    // Small pieces, block-sized ones, and some past the scanner's 4 KiB chunks.
    static constexpr std::uint64_t kSizes[] = {8, 200, 9000};
    std::size_t piece = 1 + dice.below(kSizes[dice.below(3)]);
    if (piece > size - at) piece = size - at;
    std::size_t n = scanLineEnds(bytes + at, piece, pieces, UINT64_MAX, piecesEnds);
    FUZZ_CHECK(n == piece || pieces.ended);
    used += n;
    at += piece;
  }
  FUZZ_CHECK(used == wholeUsed);
  FUZZ_CHECK(piecesEnds == wholeEnds);
  FUZZ_CHECK(sameState(pieces, whole));
}

// The input followed by a long run of one short pattern, scanned from starts near the input's
// end: the scanner's fast paths then begin at every place where the input meets the run, a
// place a mutation of the input alone would seldom hit.
void checkLongRuns(std::string_view input, Dice& dice) {
  static constexpr std::string_view kPatterns[] = {"x",    "\r",     "\n",    "\r\n",
                                                   "\n\r", "ab\r\n", "\n\n\r"};
  std::string_view pattern = kPatterns[dice.below(std::size(kPatterns))];
  std::string run(input);
  // One 4 KiB chunk after the start, sometimes two; every byte costs a step of the slow scan.
  std::size_t length = input.size() + 4096 + 16 + 64 + dice.below(dice.below(4) ? 64 : 4200);
  while (run.size() < length) run += pattern;
  const auto* bytes = reinterpret_cast<const unsigned char*>(run.data());
  for (int k = 0; k < 2; ++k) {
    std::size_t start = k == 0 ? dice.below(input.size() + 1)
                               : input.size() - std::min<std::size_t>(input.size(), dice.below(40));
    LineScanState fast = startState(dice.below(6));
    LineScanState slow = fast;
    std::uint64_t fastEnds = 0;
    std::uint64_t slowEnds = 0;
    std::uint64_t limit = dice.below(2) ? UINT64_MAX : 1 + dice.below(run.size());
    std::size_t fastUsed = scanLineEnds(bytes + start, run.size() - start, fast, limit, fastEnds);
    std::size_t slowUsed =
        scanLineEndsSlowly(bytes + start, run.size() - start, slow, limit, slowEnds);
    FUZZ_CHECK(fastUsed == slowUsed);
    FUZZ_CHECK(fastEnds == slowEnds);
    FUZZ_CHECK(sameState(fast, slow));
  }
}

}  // namespace
}  // namespace qcar::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qcar::fuzzing;
  enterCleanFolder();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  writeFile(kTagFile, bytes);
  Expected e = expectedOf(bytes);
  Dice dice(hashOf(data, size));

  checkReadToTheEnd(e);
  checkCount(e);
  std::size_t n = e.lines.size();
  for (std::size_t k : {std::size_t{0}, n / 2, n ? n - 1 : 0, n, n + 1,
                        static_cast<std::size_t>(dice.below(n + 1))})
    checkSkip(e, k);
  checkMixed(e, dice);
  checkScannersAgree(data, size, dice);
  checkPiecesAgree(data, size, dice);
  checkLongRuns(bytes, dice);

  qcar::abandonAllFiles();
  return 0;
}
