// Fuzzes the key decoder: terminal bytes in pieces at changing times, in both character sets.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/keys.h"
#include "fuzz_support.h"

namespace qcar::fuzzing {
namespace {

using Keys = std::vector<std::string>;

bool isScanCode(unsigned char b) {
  return std::any_of(std::begin(kScanCodes), std::end(kScanCodes),
                     [&](Scan scan) { return static_cast<unsigned char>(scan) == b; });
}

void checkWellFormed(const Keys& keys, std::size_t byteCount) {
  // Every key takes at least one byte.
  FUZZ_CHECK(keys.size() <= byteCount);
  for (const std::string& key : keys) {
    if (key.size() == 1) {
      // Enter is always CR and Backspace always 8.
      FUZZ_CHECK(key[0] != '\n');
      FUZZ_CHECK(key[0] != '\x7f');
    } else {
      FUZZ_CHECK(key.size() == 2);
      FUZZ_CHECK(key[0] == '\0');
      FUZZ_CHECK(isScanCode(static_cast<unsigned char>(key[1])));
    }
  }
}

Keys inOneGo(Charset charset, std::string_view bytes) {
  KeyDecoder decoder(charset);
  Keys keys;
  decoder.feed(bytes, 0, keys);
  decoder.finish(keys);
  return keys;
}

// How bytes arrive: pieces with the time each came, and times between them at which the
// reader woke without input and let the decoder settle what had waited too long.
struct Arrival {
  std::string_view bytes;
  std::int64_t at;
  std::vector<std::int64_t> wakes;  // before the piece, each no later than at
};

std::vector<Arrival> arrivals(std::string_view bytes, Dice& dice, std::int64_t maxStep,
                              std::int64_t maxTime) {
  std::vector<Arrival> out;
  std::int64_t now = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t piece = 1 + dice.below(dice.below(3) ? 4 : 64);
    if (piece > bytes.size() - at) piece = bytes.size() - at;
    std::int64_t next = now + static_cast<std::int64_t>(dice.below(maxStep + 1));
    if (next > maxTime) next = maxTime;
    Arrival a{bytes.substr(at, piece), next, {}};
    for (std::uint64_t w = dice.below(3); w > 0; --w)
      a.wakes.push_back(now + static_cast<std::int64_t>(dice.below(next - now + 1)));
    std::sort(a.wakes.begin(), a.wakes.end());
    out.push_back(a);
    now = next;
    at += piece;
  }
  return out;
}

Keys inPieces(Charset charset, const std::vector<Arrival>& pieces, bool byteByByte) {
  KeyDecoder decoder(charset);
  Keys keys;
  for (const Arrival& a : pieces) {
    for (std::int64_t wake : a.wakes) {
      decoder.expire(wake, keys);
      std::int64_t deadline = decoder.deadline();
      FUZZ_CHECK(deadline == -1 || deadline > wake);
    }
    if (byteByByte) {
      for (std::size_t i = 0; i < a.bytes.size(); ++i)
        decoder.feed(a.bytes.substr(i, 1), a.at, keys);
    } else {
      decoder.feed(a.bytes, a.at, keys);
    }
    std::int64_t deadline = decoder.deadline();
    FUZZ_CHECK(deadline == -1 || deadline > a.at);
  }
  decoder.finish(keys);
  FUZZ_CHECK(decoder.deadline() == -1);
  return keys;
}

// Without Esc, CP437 bytes are keys one for one: Enter and Backspace made one key each, the
// LF or NUL of a telnet Enter swallowed.
Keys plainCp437Keys(std::string_view bytes) {
  Keys keys;
  bool afterCr = false;
  for (char c : bytes) {
    bool swallow = afterCr && (c == '\n' || c == '\0');
    afterCr = c == '\r';
    if (swallow) continue;
    if (c == '\r' || c == '\n')
      keys.emplace_back(1, kEnter);
    else if (c == '\x7f' || c == '\b')
      keys.emplace_back(1, kBackspace);
    else
      keys.emplace_back(1, c);
  }
  return keys;
}

void checkCharset(Charset charset, std::string_view bytes, std::uint64_t seed) {
  Keys whole = inOneGo(charset, bytes);
  checkWellFormed(whole, bytes.size());
  if (charset == Charset::Cp437 && bytes.find('\x1b') == std::string_view::npos)
    FUZZ_CHECK(whole == plainCp437Keys(bytes));

  Dice dice(seed);
  for (int round = 0; round < 4; ++round) {
    // Pieces that all come within one Esc timeout decode as the bytes in one go.
    std::vector<Arrival> quick =
        arrivals(bytes, dice, 1 + dice.below(8), KeyDecoder::kEscapeTimeoutMs - 1);
    Keys pieces = inPieces(charset, quick, false);
    FUZZ_CHECK(pieces == whole);

    // With pauses past the timeout the keys may differ, but not with where a piece is cut.
    std::vector<Arrival> slow = arrivals(bytes, dice, 3 * KeyDecoder::kEscapeTimeoutMs, INT64_MAX);
    Keys slowPieces = inPieces(charset, slow, false);
    checkWellFormed(slowPieces, bytes.size());
    FUZZ_CHECK(slowPieces == inPieces(charset, slow, true));
  }
}

}  // namespace
}  // namespace qcar::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qcar::fuzzing;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint64_t seed = hashOf(data, size);
  checkCharset(qcar::Charset::Cp437, bytes, seed);
  checkCharset(qcar::Charset::Utf8, bytes, seed ^ 0x5555);
  return 0;
}
