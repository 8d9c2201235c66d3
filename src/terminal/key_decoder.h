// Terminal bytes to DOS keys: characters, and NUL with a scan code for the extended keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp437.h"

namespace qcar {

/// Turns the bytes of xterm and BBS terminals into DOS keys, whatever the pauses a slow link
/// puts between the bytes of one key. Time comes in as an argument, so that a lone Esc is
/// settled by a timeout a test can give.
///
/// - A UTF-8 letter is one key, its own UTF-8 bytes, however far apart they come (the line it
///   goes into decides how it is stored); a letter cut short by a byte that cannot continue
///   it, or by the end of the input, is "?", and so is every byte that can neither begin nor
///   continue a letter (overlong forms, surrogates, stray continuation bytes): the byte after
///   a cut letter is read afresh.
/// - Once ESC [ or ESC O has come, the sequence runs to its final byte whatever the pause; a
///   byte that cannot belong to it (a control byte, DEL, an 8-bit byte) ends it unfinished, the
///   sequence is dropped and the byte is a key of its own. A known sequence is its extended key,
///   any other is dropped whole; past kMaxSequence bytes nothing more is kept, and it is dropped.
/// - OSC and APC strings (ESC ], ESC _), and DCS strings (ESC P and a byte that a DCS reply
///   begins with: a digit, one of ; < = > ? or !), are dropped whole up to ST (ESC \) or BEL
///   whatever their length, or up to a CR or LF (no terminal string holds one: the Enter counts),
///   or once kStringTimeoutMs pass with no byte. In UTF-8 their C1 forms count too, and so do
///   those of SOS and PM, CSI, SS3 and ST, as a UTF-8 terminal sends them: as the characters
///   U+0080 to U+009F. A raw byte from 0x80 to 0x9F is no control there but a "?" (likelier the
///   rest of a broken letter, and taken for a string it would swallow the keys after it); in
///   CP437 every byte from 128 up is a character.
/// - A lone Esc is the Esc key once kEscapeTimeoutMs pass with nothing after it. Esc and a key
///   that starts none of the above is the Esc key, then that key: a caller who presses Esc by
///   reflex loses nothing. So are ESC X and ESC ^ (no terminal sends SOS or PM), and ESC P with
///   any other byte after it, or with nothing for kEscapeTimeoutMs: "P" begins many a word,
///   while a DCS reply begins with a parameter.
class KeyDecoder {
 public:
  /// How long an Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr std::int64_t kEscapeTimeoutMs = 1000;
  /// How long a control string waits for its next byte before it counts as ended: a terminal
  /// sends its replies in one go.
  static constexpr std::int64_t kStringTimeoutMs = 1000;
  /// The longest key sequence kept; no key is near this long.
  static constexpr std::size_t kMaxSequence = 32;

  /// A decoder of the bytes of a terminal that speaks this character set.
  explicit KeyDecoder(Charset charset) : charset_(charset) {}
  /// Decodes bytes that arrived at nowMs; each finished key is appended to keys: one byte, a
  /// UTF-8 letter's bytes, or a NUL and the scan code.
  void feed(std::string_view bytes, std::int64_t nowMs, std::vector<std::string>& keys);
  /// Settles a lone Esc, or ends a control string, whose timeout has passed by nowMs.
  void expire(std::int64_t nowMs, std::vector<std::string>& keys);
  /// Settles whatever is pending at once: the input has ended.
  void finish(std::vector<std::string>& keys);
  /// When expire will have something to settle, or -1 when nothing waits on the clock.
  std::int64_t deadline() const;

 private:
  enum class State { Ground, Escape, Sequence, DcsIntroducer, ControlString, StringEscape };

  /// One character of the input (a byte in CP437; in UTF-8 a code point, or a mark for a byte
  /// that is none), handed to the step of the state the decoder is in.
  void take(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys);
  /// A character outside any sequence: a key, or the start of a sequence.
  void ground(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys);
  /// The character after an Esc.
  void escape(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys);
  /// A character of ESC [ or ESC O.
  void sequence(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys);
  /// The character after ESC P: a DCS string's first, or a key.
  void dcsIntroducer(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys);
  /// A character of an OSC, DCS, SOS, PM or APC string.
  void controlString(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys);
  /// The character after an Esc inside such a string.
  void stringEscape(char32_t unit, std::int64_t nowMs, std::vector<std::string>& keys);
  /// Ends an Esc, an ESC P or a sequence that a byte cannot continue: the keys typed (Esc, or
  /// Esc and P), or nothing.
  void interrupt(std::vector<std::string>& keys);
  /// An Esc has come at nowMs: its timeout starts.
  void startEscape(std::int64_t nowMs);
  /// Whether the decoder is inside a control string, which ends once its timeout passes.
  bool inString() const;
  /// ESC and this introducer ([ or O) have come: a sequence runs to its final byte.
  void startSequence(char introducer);
  /// A control string has begun at nowMs: it is dropped up to its end.
  void startControlString(std::int64_t nowMs);

  Charset charset_;
  State state_ = State::Ground;
  // The bytes of a UTF-8 letter begun.
  std::string letter_;
  // ESC, [ or O and what came after them, up to kMaxSequence bytes.
  std::string sequence_;
  bool sequenceTooLong_ = false;
  // When the last byte came that keeps an Esc or a string waiting on the clock.
  std::int64_t waitingSince_ = 0;
  bool afterCr_ = false;
};

}  // namespace qcar
