// Finding line ends in tagline bytes at memory speed, with exactly readLine's rules.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qcar {

/// Where a scan stands between two runs of bytes.
struct LineScanState {
  /// The last data byte was a CR that ended a line: one LF right after it is dropped.
  bool dropLineFeed = false;
  /// The last data byte was an LF kept in its line: a CR right after it is kept too.
  bool keptLineFeed = false;
  /// Data has been seen since the last line end: a line without an end is pending.
  bool lineOpen = false;
  /// A Ctrl-Z was met: the data is over.
  bool ended = false;
};

/// Scans bytes for line ends until limit of them are found or a Ctrl-Z ends the data.
/// Adds the line ends found to ends and returns how many bytes were used: after the last line
/// end when the limit was reached, else all of them (the Ctrl-Z included).
std::size_t scanLineEnds(const unsigned char* bytes, std::size_t size, LineScanState& state,
                         std::uint64_t limit, std::uint64_t& ends);

/// The same, one byte at a time: the reference the fast scan must agree with.
std::size_t scanLineEndsSlowly(const unsigned char* bytes, std::size_t size,
                               LineScanState& state, std::uint64_t limit, std::uint64_t& ends);

}  // namespace qcar
