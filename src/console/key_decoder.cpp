// Turns the bytes of xterm and BBS terminals into DOS keys, with tables for the extended keys.
#include "console/key_decoder.h"

#include <optional>

namespace qcar {
namespace {

constexpr char kEsc = '\x1b';
// No key sequence is this long; bytes past it are garbage, and the sequence is dropped whole.
constexpr std::size_t kMaxPending = 32;

// DOS scan codes of the extended keys.
enum Scan : unsigned char {
  kShiftTab = 15,
  kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
  kPgDn = 81, kIns = 82, kDel = 83,
  kF11 = 133, kF12 = 134,
};

struct FinalKey {
  char final;
  unsigned char scan;
};

struct NumberKey {
  int number;
  unsigned char scan;
};

// ESC [ x, and ESC [ 1 ; modifier x for the same key with Shift, Ctrl or Alt held.
constexpr FinalKey kCsiKeys[] = {
    {'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft},
    {'H', kHome}, {'F', kEnd},
    {'K', kEnd}, {'V', kPgUp}, {'U', kPgDn}, {'@', kIns},      // BBS terminals
    {'P', kF1}, {'Q', kF2}, {'R', kF3}, {'S', kF4},            // xterm, modified F1-F4
    {'Z', kShiftTab},
    {'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft},     // rxvt, shifted arrows
};

// ESC O x: xterm's cursor keys in application mode and F1-F4.
constexpr FinalKey kSs3Keys[] = {
    {'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft},
    {'H', kHome}, {'F', kEnd},
    {'P', kF1}, {'Q', kF2}, {'R', kF3}, {'S', kF4},
    {'t', kF5},                                                // SyncTERM
    {'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft},     // rxvt, Ctrl and arrows
};

// ESC [ [ x: the Linux console's F1-F5.
constexpr FinalKey kLinuxConsoleKeys[] = {
    {'A', kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5},
};

// ESC [ n ~ of the VT220 and xterm; rxvt ends the same numbers with ^, @ or $ for modifiers.
constexpr NumberKey kNumberKeys[] = {
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd}, {5, kPgUp}, {6, kPgDn},
    {7, kHome}, {8, kEnd},
    {11, kF1}, {12, kF2}, {13, kF3}, {14, kF4}, {15, kF5},
    {17, kF6}, {18, kF7}, {19, kF8}, {20, kF9}, {21, kF10},
    {23, kF11}, {24, kF12},
};

std::string extendedKey(unsigned char scan) { return std::string{'\0', static_cast<char>(scan)}; }

template <std::size_t N>
std::optional<unsigned char> findFinal(const FinalKey (&table)[N], char final) {
  for (const FinalKey& k : table)
    if (k.final == final) return k.scan;
  return std::nullopt;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The scan code of a whole escape sequence (ESC, introducer, parameters, final byte), or
// nothing when it is no key we know.
std::optional<unsigned char> sequenceScan(std::string_view seq) {
  if (seq.size() < 3) return std::nullopt;
  char introducer = seq[1];
  char final = seq.back();
  std::string_view params = seq.substr(2, seq.size() - 3);
  if (introducer == '[' && params == "[") return findFinal(kLinuxConsoleKeys, final);
  // Private parameters ("?", "<"), sub-parameters and intermediates belong to reports and
  // protocols we never ask for.
  for (char c : params)
    if (!isDigit(c) && c != ';') return std::nullopt;
  std::string_view first = params.substr(0, params.find(';'));
  if (introducer == 'O') return findFinal(kSs3Keys, final);
  if (introducer != '[') return std::nullopt;
  bool numbered = final == '~' || final == '^' || final == '$' || (final == '@' && !first.empty());
  if (numbered) {
    int number = 0;
    for (char c : first) {
      number = number * 10 + (c - '0');
      if (number > 1000) return std::nullopt;
    }
    for (const NumberKey& k : kNumberKeys)
      if (k.number == number) return k.scan;
    return std::nullopt;
  }
  // A letter key takes no number but a modifier: ESC [ 1 ; 5 A. Anything else with a count in
  // front (a cursor position report ESC [ 12 ; 40 R) is not a key.
  if (!first.empty() && first != "1") return std::nullopt;
  return findFinal(kCsiKeys, final);
}

enum class Step { Extend, Complete, Abort };

// What byte b does to the escape sequence begun in seq.
Step escapeStep(std::string_view seq, unsigned char b) {
  // A control byte, DEL or an 8-bit byte is never inside a key sequence: it is a key of its own.
  if (b < 0x20 || b >= 0x7F) return Step::Abort;
  // ESC and one byte other than [ or O is Alt with a key, or a function of its own.
  if (seq.size() == 1) return b == '[' || b == 'O' ? Step::Extend : Step::Complete;
  if (seq == "\x1b[" && b == '[') return Step::Extend;
  if (seq == "\x1b[[") return Step::Complete;
  if (b >= 0x40) return Step::Complete;
  // rxvt ends a shifted key's number with $, which is otherwise an intermediate byte.
  if (b == '$' && seq[1] == '[' && isDigit(seq.back())) return Step::Complete;
  return Step::Extend;
}

// How many bytes a UTF-8 sequence with this lead byte has; 0 for a byte that cannot lead one.
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether b may follow seq in a well-formed UTF-8 sequence: overlong forms, surrogates and
// values past U+10FFFF are turned away at their second byte.
bool utf8Continues(std::string_view seq, unsigned char b) {
  if ((b & 0xC0) != 0x80) return false;
  if (seq.size() > 1) return true;
  switch (static_cast<unsigned char>(seq[0])) {
    case 0xE0: return b >= 0xA0;
    case 0xED: return b <= 0x9F;
    case 0xF0: return b >= 0x90;
    case 0xF4: return b <= 0x8F;
    default: return true;
  }
}

std::string utf8Key(std::string_view seq) {
  auto lead = static_cast<unsigned char>(seq[0]);
  char32_t c = lead & (0x7F >> seq.size());
  for (std::size_t i = 1; i < seq.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(seq[i]) & 0x3F);
  int byte = unicodeToCp437(c);
  // A character that only a control byte shows ("♪" is 13) would arrive as Enter, Backspace or
  // Esc: like a character CP437 lacks, it is typed as "?".
  if (byte < 32) return "?";
  return std::string(1, static_cast<char>(byte));
}

// Gives up on what is pending: a lone Esc is the Esc key, a cut UTF-8 character is "?", an
// unfinished escape sequence is dropped.
void settle(std::string& pending, std::vector<std::string>& keys) {
  if (pending.empty()) return;
  if (pending == "\x1b")
    keys.emplace_back(1, kEsc);
  else if (pending[0] != kEsc)
    keys.emplace_back("?");
  pending.clear();
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs, std::vector<std::string>& keys) {
  // Bytes that come after the timeout do not continue what was pending, whether or not expire
  // was called in between.
  expire(nowMs, keys);
  for (std::size_t i = 0; i < bytes.size();) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (!pending_.empty() && pending_[0] == kEsc) {
      Step step = escapeStep(pending_, b);
      if (step == Step::Abort) {
        settle(pending_, keys);
        continue;  // the byte starts afresh
      }
      ++i;
      if (pending_.size() < kMaxPending) pending_ += static_cast<char>(b);
      if (step == Step::Complete) {
        if (pending_.size() < kMaxPending)
          if (std::optional<unsigned char> scan = sequenceScan(pending_))
            keys.push_back(extendedKey(*scan));
        pending_.clear();
      }
      continue;
    }
    if (!pending_.empty()) {
      if (!utf8Continues(pending_, b)) {
        settle(pending_, keys);
        continue;  // the byte starts afresh
      }
      ++i;
      pending_ += static_cast<char>(b);
      if (pending_.size() == utf8Length(static_cast<unsigned char>(pending_[0]))) {
        keys.push_back(utf8Key(pending_));
        pending_.clear();
      }
      continue;
    }

    ++i;
    // Telnet sends Enter as CR LF or CR NUL: one key.
    bool swallow = afterCr_ && (b == '\n' || b == '\0');
    afterCr_ = b == '\r';
    if (swallow) continue;
    if (b == '\r' || b == '\n') {
      keys.emplace_back("\r");
    } else if (b == 127 || b == '\b') {
      keys.emplace_back("\b");
    } else if (b == kEsc) {
      pending_.assign(1, kEsc);
      pendingSince_ = nowMs;
    } else if (b >= 0x80 && charset_ == Charset::Utf8) {
      if (utf8Length(b) == 0) {
        keys.emplace_back("?");
      } else {
        pending_.assign(1, static_cast<char>(b));
        pendingSince_ = nowMs;
      }
    } else {
      keys.emplace_back(1, static_cast<char>(b));
    }
  }
}

void KeyDecoder::expire(std::int64_t nowMs, std::vector<std::string>& keys) {
  if (!pending_.empty() && nowMs >= deadline()) settle(pending_, keys);
}

void KeyDecoder::finish(std::vector<std::string>& keys) {
  settle(pending_, keys);
  afterCr_ = false;
}

std::int64_t KeyDecoder::deadline() const {
  return pending_.empty() ? -1 : pendingSince_ + kEscapeTimeoutMs;
}

}  // namespace qcar
