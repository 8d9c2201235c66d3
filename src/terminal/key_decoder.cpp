// Turns the bytes of xterm and BBS terminals into DOS keys, with tables for the extended keys.
#include "terminal/key_decoder.h"

#include <optional>

#include "console/keys.h"
#include "text/utf8.h"

namespace qcar {
namespace {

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

// Whether the sequence begun in seq is whole once byte b, which is printable, joins it.
bool sequenceEnds(std::string_view seq, char b) {
  // ESC [ [ x: the Linux console's function keys take one byte more.
  if (seq == "\x1b[") return b != '[' && b >= 0x40;
  if (seq == "\x1b[[") return true;
  if (b >= 0x40) return true;
  // rxvt ends a shifted key's number with $, which is otherwise an intermediate byte (as in
  // a mode report, ESC [ ? 1 ; 2 $ y, which must run on to its y).
  std::string_view params = seq.substr(2);
  return b == '$' && seq[1] == '[' && !params.empty() &&
         params.find_first_not_of("0123456789") == std::string_view::npos;
}

// Marks a byte that is not a character: one that can neither begin nor continue a UTF-8 letter.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The C1 controls, which a UTF-8 terminal sends as the characters U+0080 to U+009F.
constexpr char32_t kDcs = 0x90, kSos = 0x98, kCsi = 0x9B, kSt = 0x9C, kOsc = 0x9D, kPm = 0x9E,
                   kApc = 0x9F, kSs3 = 0x8F;
constexpr char kBel = '\a';

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs, std::vector<std::string>& keys) {
  // Bytes that come after the timeout do not continue a lone Esc, whether or not expire was
  // called in between.
  expire(nowMs, keys);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    // An 8-bit byte never belongs to a key sequence: it ends one at once, so that the Esc key
    // does not wait for the rest of a letter.
    if (b >= 0x80 && letter_.empty() &&
        (state_ == State::Escape || state_ == State::Sequence || state_ == State::DcsIntroducer))
      interrupt(keys);
    // Every byte of a string keeps it waiting, those of a letter cut by a pause too.
    if (inString()) waitingSince_ = nowMs;
    if (charset_ == Charset::Cp437) {
      take(b, nowMs, keys);
      continue;
    }
    if (!letter_.empty()) {
      if (utf8Continues(letter_, b)) {
        letter_ += static_cast<char>(b);
        if (letter_.size() == utf8SequenceLength(static_cast<unsigned char>(letter_[0]))) {
          char32_t value = utf8Value(letter_);
          letter_.clear();
          take(value, nowMs, keys);
        }
        continue;
      }
      // A letter cut short; the byte that cut it is read afresh.
      letter_.clear();
      take(kInvalid, nowMs, keys);
    }
    // A raw byte from 0x80 to 0x9F is no C1 control here: a UTF-8 terminal sends those as
    // characters, and a stray byte is far more likely what is left of a broken letter.
    if (b < 0x80)
      take(b, nowMs, keys);
    else if (utf8SequenceLength(b) > 0)
      letter_.assign(1, static_cast<char>(b));
    else
      take(kInvalid, nowMs, keys);
  }
}

void KeyDecoder::take(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys) {
  // Only the byte right after a CR may be the rest of a telnet Enter.
  if (state_ != State::Ground) afterCr_ = false;
  switch (state_) {
    case State::Ground:
      ground(unit, nowMs, keys);
      break;
    case State::Escape:
      escape(unit, nowMs, keys);
      break;
    case State::Sequence:
      sequence(unit, nowMs, keys);
      break;
    case State::DcsIntroducer:
      dcsIntroducer(unit, nowMs, keys);
      break;
    case State::ControlString:
      controlString(unit, nowMs, keys);
      break;
    case State::StringEscape:
      stringEscape(unit, nowMs, keys);
      break;
  }
}

void KeyDecoder::escape(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys) {
  if (unit == '[' || unit == 'O') {
    startSequence(static_cast<char>(unit));
  } else if (unit == ']' || unit == '_') {
    startControlString(nowMs);
  } else if (unit == 'P') {
    state_ = State::DcsIntroducer;
    waitingSince_ = nowMs;
  } else {
    // Any other key after an Esc, ESC ESC included: the Esc key, then the key afresh.
    interrupt(keys);
    ground(unit, nowMs, keys);
  }
}

void KeyDecoder::dcsIntroducer(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys) {
  // A DCS reply starts with its parameters (ESC P 1 $ r, ESC P > |, ESC P ! |); a letter or
  // anything else after ESC P was typed.
  if ((unit >= '0' && unit <= '?') || unit == '!') {
    startControlString(nowMs);
    return;
  }
  interrupt(keys);
  ground(unit, nowMs, keys);
}

void KeyDecoder::sequence(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys) {
  if (unit < 0x20 || unit >= 0x7F) {
    interrupt(keys);
    ground(unit, nowMs, keys);
    return;
  }
  bool ends = sequenceEnds(sequence_, static_cast<char>(unit));
  if (sequence_.size() < kMaxSequence)
    sequence_ += static_cast<char>(unit);
  else
    sequenceTooLong_ = true;
  if (!ends) return;
  if (!sequenceTooLong_)
    if (std::optional<Scan> scan = sequenceScan(sequence_)) keys.push_back(extendedKey(*scan));
  state_ = State::Ground;
}

void KeyDecoder::controlString(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys) {
  if (unit == static_cast<char32_t>(kBel) || (charset_ == Charset::Utf8 && unit == kSt)) {
    state_ = State::Ground;
  } else if (unit == '\r' || unit == '\n') {
    // No terminal string holds a line end: this one was typed, and its Enter counts.
    state_ = State::Ground;
    ground(unit, nowMs, keys);
  } else if (unit == static_cast<char32_t>(kEsc)) {
    state_ = State::StringEscape;
  }
}

void KeyDecoder::stringEscape(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys) {
  if (unit == '\\') {
    state_ = State::Ground;  // ST
  } else if (unit == static_cast<char32_t>(kEsc)) {
    // Still an Esc that the backslash of ST may follow.
  } else if (unit == '[' || unit == 'O') {
    // A key's sequence ends the string, as in xterm: a reply cut short is followed by keys.
    startSequence(static_cast<char>(unit));
  } else if (unit >= 0x20 && unit < 0x7F) {
    // Any other Esc inside a string is the string's, and so is what follows it.
    state_ = State::ControlString;
  } else {
    // The string ends, and its Esc with it: that was no Esc key.
    state_ = State::Ground;
    ground(unit, nowMs, keys);
  }
}

void KeyDecoder::ground(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys) {
  // Telnet sends Enter as CR LF or CR NUL: one key.
  bool swallow = afterCr_ && (unit == '\n' || unit == 0);
  afterCr_ = unit == '\r';
  if (swallow) return;
  if (unit == '\r' || unit == '\n') {
    keys.emplace_back(1, kEnter);
  } else if (unit == 0x7F || unit == '\b') {
    keys.emplace_back(1, kBackspace);
  } else if (unit == static_cast<char32_t>(kEsc)) {
    startEscape(nowMs);
  } else if (unit == kInvalid) {
    keys.emplace_back("?");
  } else if (unit < 0x80 || charset_ == Charset::Cp437) {
    keys.emplace_back(1, static_cast<char>(unit));
  } else if (unit == kCsi || unit == kSs3) {
    startSequence(unit == kCsi ? '[' : 'O');
  } else if (unit == kDcs || unit == kSos || unit == kOsc || unit == kPm || unit == kApc) {
    startControlString(nowMs);
  } else if (unit == kSt) {
    // A string's end with no string: nothing.
  } else if (unit <= 0x9F) {
    keys.emplace_back("?");  // another C1 control, which no key is
  } else {
    // A letter is its UTF-8 bytes: what it is written as is for the line it goes into.
    keys.push_back(utf8Of(unit));
  }
}

void KeyDecoder::interrupt(std::vector<std::string>& keys) {
  if (state_ == State::Escape || state_ == State::DcsIntroducer) keys.emplace_back(1, kEsc);
  if (state_ == State::DcsIntroducer) keys.emplace_back("P");
  state_ = State::Ground;
}

void KeyDecoder::startEscape(std::int64_t nowMs) {
  state_ = State::Escape;
  waitingSince_ = nowMs;
}

void KeyDecoder::startControlString(std::int64_t nowMs) {
  state_ = State::ControlString;
  waitingSince_ = nowMs;
}

bool KeyDecoder::inString() const {
  return state_ == State::ControlString || state_ == State::StringEscape;
}

void KeyDecoder::startSequence(char introducer) {
  state_ = State::Sequence;
  sequence_ = {kEsc, introducer};
  sequenceTooLong_ = false;
}

void KeyDecoder::expire(std::int64_t nowMs, std::vector<std::string>& keys) {
  std::int64_t end = deadline();
  if (end < 0 || nowMs < end) return;
  // A string that stopped coming is dropped; half a letter in it goes with it.
  if (inString()) {
    letter_.clear();
    state_ = State::Ground;
  } else {
    interrupt(keys);
  }
}

void KeyDecoder::finish(std::vector<std::string>& keys) {
  // A letter cut off by the end of the input is "?", as one cut by another byte.
  if (!letter_.empty()) {
    letter_.clear();
    take(kInvalid, 0, keys);
  }
  interrupt(keys);
  afterCr_ = false;
}

std::int64_t KeyDecoder::deadline() const {
  if (state_ == State::Escape || state_ == State::DcsIntroducer)
    return waitingSince_ + kEscapeTimeoutMs;
  if (inString()) return waitingSince_ + kStringTimeoutMs;
  return -1;
}

}  // namespace qcar
