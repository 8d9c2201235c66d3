// Fuzzes the key decoder: terminal bytes in pieces at changing times, in both character sets,
// and typing made of known parts (keys, letters, terminal replies) split by a slow link.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "fuzz_support.h"
#include "support/key_sequences.h"
#include "terminal/key_decoder.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace qcar::fuzzing {
namespace {

using Keys = std::vector<std::string>;

// The longest pause within one key that the decoder must sit out.
constexpr std::int64_t kSlowestGap = KeyDecoder::kEscapeTimeoutMs - 1;

bool isScanCode(unsigned char b) {
  return std::any_of(std::begin(kScanCodes), std::end(kScanCodes),
                     [&](Scan scan) { return static_cast<unsigned char>(scan) == b; });
}

void checkWellFormed(Charset charset, const Keys& keys, std::size_t byteCount) {
  // Every key takes at least one byte.
  FUZZ_CHECK(keys.size() <= byteCount);
  for (const std::string& key : keys) {
    if (key.size() == 1) {
      // Enter is always CR and Backspace always 8.
      FUZZ_CHECK(key[0] != '\n');
      FUZZ_CHECK(key[0] != '\x7f');
    } else if (key[0] == '\0') {
      FUZZ_CHECK(key.size() == 2);
      FUZZ_CHECK(isScanCode(static_cast<unsigned char>(key[1])));
    } else {
      // A UTF-8 letter, whole and well-formed, never a control.
      FUZZ_CHECK(charset == Charset::Utf8);
      Utf8Char c = utf8At(key, 0);
      FUZZ_CHECK(c.valid && c.length == key.size() && c.value >= 0xA0);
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

// The bytes in pieces, each piece at most maxGap after the one before; at the places in
// pauses (offsets into bytes) a piece begins, a pause of at least a second before it.
std::vector<Arrival> arrivals(std::string_view bytes, Dice& dice, std::int64_t maxGap,
                              const std::vector<std::size_t>& pauses = {}) {
  std::vector<Arrival> out;
  std::int64_t now = 0;
  std::size_t at = 0;
  auto nextPause = pauses.begin();
  while (at < bytes.size()) {
    while (nextPause != pauses.end() && *nextPause <= at) ++nextPause;
    std::size_t piece = 1 + dice.below(dice.below(3) ? 4 : 64);
    std::size_t room = (nextPause != pauses.end() ? *nextPause : bytes.size()) - at;
    piece = std::min(piece, room);
    bool pause = !out.empty() && std::find(pauses.begin(), pauses.end(), at) != pauses.end();
    std::int64_t gap =
        pause ? KeyDecoder::kEscapeTimeoutMs + static_cast<std::int64_t>(dice.below(2000))
              : static_cast<std::int64_t>(dice.below(maxGap + 1));
    std::int64_t next = now + gap;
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

// Any bytes: keys well formed, and no pause shorter than the Esc timeout, wherever it falls,
// changes them.
void checkAnyBytes(Charset charset, std::string_view bytes, std::uint64_t seed) {
  Keys whole = inOneGo(charset, bytes);
  checkWellFormed(charset, whole, bytes.size());
  if (charset == Charset::Cp437 && bytes.find('\x1b') == std::string_view::npos)
    FUZZ_CHECK(whole == plainCp437Keys(bytes));

  Dice dice(seed);
  for (int round = 0; round < 4; ++round) {
    std::vector<Arrival> slowLink = arrivals(bytes, dice, kSlowestGap);
    FUZZ_CHECK(inPieces(charset, slowLink, false) == whole);

    // With pauses past the timeout the keys may differ, but not with where a piece is cut.
    std::vector<Arrival> slow = arrivals(bytes, dice, 3 * KeyDecoder::kEscapeTimeoutMs);
    Keys slowPieces = inPieces(charset, slow, false);
    checkWellFormed(charset, slowPieces, bytes.size());
    FUZZ_CHECK(slowPieces == inPieces(charset, slow, true));
  }
}

// Reads the fuzzer's bytes as choices; 0 once they run out.
class Choices {
 public:
  explicit Choices(std::string_view bytes) : bytes_(bytes) {}
  bool left() const { return at_ < bytes_.size(); }
  unsigned below(unsigned bound) {
    return left() ? static_cast<unsigned char>(bytes_[at_++]) % bound : 0;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Letters of 2, 3 and 4 bytes and the keys they are in UTF-8: their own bytes.
struct Letter {
  std::string_view bytes;
  std::string_view key;
};
constexpr Letter kLetters[] = {
    {"\xc3\xa9", "\xc3\xa9"},         {"\xc2\xa0", "\xc2\xa0"},
    {"\xc5\x9c", "\xc5\x9c"},         {"\xe2\x96\x91", "\xe2\x96\x91"},
    {"\xe2\x82\xac", "\xe2\x82\xac"}, {"\xe2\x8c\x82", "\xe2\x8c\x82"},
    {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
};

// Typing built from the choices: what the terminal sends, the keys that must come of it, and
// the places after a lone Esc, where a pause of a second or more must fall.
struct Typing {
  std::string bytes;
  Keys keys;
  std::vector<std::size_t> pauses;
};

void addControlString(Choices& choices, Charset charset, Typing& t) {
  // A DCS reply begins with a parameter: ESC P and a letter would be keys.
  constexpr std::string_view kIntroducers[] = {"\x1b]", "\x1bP1", "\x1bP>", "\x1b_",
                                               "\xc2\x9d", "\xc2\x90", "\xc2\x98", "\xc2\x9e",
                                               "\xc2\x9f"};
  bool utf8 = charset == Charset::Utf8;
  t.bytes += kIntroducers[choices.below(utf8 ? 9 : 4)];
  std::size_t length = choices.below(64);
  for (std::size_t i = 0; i < length; ++i) {
    unsigned pick = choices.below(8);
    if (pick == 0) {
      t.bytes += kLetters[choices.below(std::size(kLetters))].bytes;
    } else {
      // Anything but BEL, Esc and the line ends that end a string, control bytes included; in
      // CP437 8-bit bytes too.
      unsigned b = choices.below(utf8 ? 0x7F : 0x100);
      if (b == 0x07 || b == 0x1B || b == '\r' || b == '\n') b = 'x';
      t.bytes += static_cast<char>(b);
    }
  }
  constexpr std::string_view kEnds[] = {"\a", "\x1b\\", "\xc2\x9c"};
  t.bytes += kEnds[choices.below(utf8 ? 3 : 2)];
}

Typing typingOf(Choices& choices, Charset charset) {
  Typing t;
  while (choices.left()) {
    switch (choices.below(10)) {
      case 0: {
        char c = static_cast<char>(0x20 + choices.below(0x5F));
        t.bytes += c;
        t.keys.emplace_back(1, c);
        break;
      }
      case 1: {
        constexpr std::string_view kEnters[] = {"\r\n", std::string_view("\r\0", 2), "\n"};
        t.bytes += kEnters[choices.below(3)];
        t.keys.emplace_back(1, kEnter);
        break;
      }
      case 2:
        t.bytes += choices.below(2) ? "\x7f" : "\b";
        t.keys.emplace_back(1, kBackspace);
        break;
      case 3: {
        const testing::KeySequence& k =
            testing::kKeySequences[choices.below(std::size(testing::kKeySequences))];
        t.bytes += k.bytes;
        t.keys.push_back(extendedKey(k.scan));
        break;
      }
      case 4: {
        const Letter& letter = kLetters[choices.below(std::size(kLetters))];
        t.bytes += letter.bytes;
        if (charset == Charset::Utf8)
          t.keys.emplace_back(letter.key);
        else
          for (char c : letter.bytes) t.keys.emplace_back(1, c);
        break;
      }
      case 5:
        addControlString(choices, charset, t);
        break;
      case 6:
        t.bytes += testing::kNoKeySequences[choices.below(std::size(testing::kNoKeySequences))];
        break;
      case 7:
        t.bytes += kEsc;
        t.keys.emplace_back(1, kEsc);
        t.pauses.push_back(t.bytes.size());
        break;
      case 8:
        if (charset == Charset::Cp437) {
          char c = static_cast<char>(0x80 + choices.below(0x80));
          t.bytes += c;
          t.keys.emplace_back(1, c);
        }
        break;
      case 9: {
        // Esc by reflex and a key that begins no sequence: both keys, with no pause needed.
        char c = static_cast<char>(0x20 + choices.below(0x5F));
        if (c == '[' || c == 'O' || c == ']' || c == '_' || c == 'P') c = 'q';
        t.bytes += kEsc;
        t.bytes += c;
        t.keys.emplace_back(1, kEsc);
        t.keys.emplace_back(1, c);
        break;
      }
    }
  }
  return t;
}

// Typing of known parts gives its keys, whole or split anywhere by pauses of up to a second,
// however the pieces fall.
void checkTyping(Charset charset, std::string_view data, std::uint64_t seed) {
  Choices choices(data);
  Typing t = typingOf(choices, charset);
  FUZZ_CHECK(inOneGo(charset, t.bytes) == t.keys || !t.pauses.empty());
  Dice dice(seed);
  for (int round = 0; round < 3; ++round) {
    std::vector<Arrival> pieces = arrivals(t.bytes, dice, kSlowestGap, t.pauses);
    FUZZ_CHECK(inPieces(charset, pieces, round == 0) == t.keys);
  }
}

}  // namespace
}  // namespace qcar::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qcar::fuzzing;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint64_t seed = hashOf(data, size);
  checkAnyBytes(qcar::Charset::Cp437, bytes, seed);
  checkAnyBytes(qcar::Charset::Utf8, bytes, seed ^ 0x5555);
  checkTyping(qcar::Charset::Cp437, bytes, seed ^ 0xaaaa);
  checkTyping(qcar::Charset::Utf8, bytes, seed ^ 0xffff);
  return 0;
}
