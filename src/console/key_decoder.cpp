// Turns the bytes of xterm and BBS terminals into DOS keys, with tables for the extended keys.
#include "console/key_decoder.h"

#include <optional>

#include "console/keys.h"

namespace qcar {
namespace {

// No key sequence is this long; bytes past it are garbage, and the sequence is dropped whole.
constexpr std::size_t kMaxPending = 32;

struct FinalKey {
  char final;
  Scan scan;
};

struct NumberKey {
  int number;
  Scan scan;
};

// ESC [ x, and ESC [ 1 ; modifier x for the same key with Shift, Ctrl or Alt held.
constexpr FinalKey kCsiKeys[] = {
    {'A', Scan::Up}, {'B', Scan::Down}, {'C', Scan::Right}, {'D', Scan::Left},
    {'H', Scan::Home}, {'F', Scan::End},
    // BBS terminals
    {'K', Scan::End}, {'V', Scan::PgUp}, {'U', Scan::PgDn}, {'@', Scan::Ins},
    // xterm, modified F1-F4
    {'P', Scan::F1}, {'Q', Scan::F2}, {'R', Scan::F3}, {'S', Scan::F4},
    {'Z', Scan::ShiftTab},
    // rxvt, shifted arrows
    {'a', Scan::Up}, {'b', Scan::Down}, {'c', Scan::Right}, {'d', Scan::Left},
};

// ESC O x: xterm's cursor keys in application mode and F1-F4.
constexpr FinalKey kSs3Keys[] = {
    {'A', Scan::Up}, {'B', Scan::Down}, {'C', Scan::Right}, {'D', Scan::Left},
    {'H', Scan::Home}, {'F', Scan::End},
    {'P', Scan::F1}, {'Q', Scan::F2}, {'R', Scan::F3}, {'S', Scan::F4},
    // SyncTERM
    {'t', Scan::F5},
    // rxvt, Ctrl and arrows
    {'a', Scan::Up}, {'b', Scan::Down}, {'c', Scan::Right}, {'d', Scan::Left},
};

// ESC [ [ x: the Linux console's F1-F5.
constexpr FinalKey kLinuxConsoleKeys[] = {
    {'A', Scan::F1}, {'B', Scan::F2}, {'C', Scan::F3}, {'D', Scan::F4}, {'E', Scan::F5},
};

// ESC [ n ~ of the VT220 and xterm; rxvt ends the same numbers with ^, @ or $ for modifiers.
constexpr NumberKey kNumberKeys[] = {
    {1, Scan::Home}, {2, Scan::Ins}, {3, Scan::Del}, {4, Scan::End},
    {5, Scan::PgUp}, {6, Scan::PgDn}, {7, Scan::Home}, {8, Scan::End},
    {11, Scan::F1}, {12, Scan::F2}, {13, Scan::F3}, {14, Scan::F4}, {15, Scan::F5},
    {17, Scan::F6}, {18, Scan::F7}, {19, Scan::F8}, {20, Scan::F9}, {21, Scan::F10},
    {23, Scan::F11}, {24, Scan::F12},
};

template <std::size_t N>
std::optional<Scan> findFinal(const FinalKey (&table)[N], char final) {
  for (const FinalKey& k : table)
    if (k.final == final) return k.scan;
  return std::nullopt;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The scan code of a whole escape sequence (ESC, introducer, parameters, final byte), or
// nothing when it is no key we know.
std::optional<Scan> sequenceScan(std::string_view seq) {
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
          if (std::optional<Scan> scan = sequenceScan(pending_))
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
      keys.emplace_back(1, kEnter);
    } else if (b == 127 || b == '\b') {
      keys.emplace_back(1, kBackspace);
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
