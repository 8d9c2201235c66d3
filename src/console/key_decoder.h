// Terminal bytes to DOS keys: characters, and NUL with a scan code for the extended keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"

namespace qcar {

/// Turns the bytes of xterm and BBS terminals into DOS keys. Time comes in as an argument,
/// so that a lone Esc is settled by a timeout a test can give.
class KeyDecoder {
 public:
  /// How long an Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr std::int64_t kEscapeTimeoutMs = 50;

  explicit KeyDecoder(Charset charset) : charset_(charset) {}
  /// Decodes bytes that arrived at nowMs; each finished key is appended to keys: one byte, or
  /// a NUL and the scan code.
  void feed(std::string_view bytes, std::int64_t nowMs, std::vector<std::string>& keys);
  /// Settles a pending Esc (or partial sequence) whose timeout has passed by nowMs.
  void expire(std::int64_t nowMs, std::vector<std::string>& keys);
  /// Settles whatever is pending at once: the input has ended.
  void finish(std::vector<std::string>& keys);
  /// When expire will have something to settle, or -1 when nothing is pending.
  std::int64_t deadline() const;

 private:
  Charset charset_;
  std::string pending_;
  std::int64_t pendingSince_ = 0;
  bool afterCr_ = false;
};

}  // namespace qcar
