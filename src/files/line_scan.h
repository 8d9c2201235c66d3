// Counting line ends in tagline bytes at memory speed, by exactly the rules of line_rules.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/line_rules.h"

namespace qcar {

/// Scans bytes for line ends until limit of them are found or a Ctrl-Z ends the data.
/// Adds the line ends found to ends and returns how many bytes were used: after the last line
/// end when the limit was reached, else all of them (the Ctrl-Z included).
std::size_t scanLineEnds(const unsigned char* bytes, std::size_t size, LineScanState& state,
                         std::uint64_t limit, std::uint64_t& ends);

/// Whether this machine runs AVX2 code: the processor has it and the system keeps its state.
/// Asked once; always false where the scans were built without AVX2.
bool avx2Runs();

/// The same, one byte at a time through stepLine: the plain rules the fast scan must agree with.
std::size_t scanLineEndsSlowly(const unsigned char* bytes, std::size_t size, LineScanState& state,
                               std::uint64_t limit, std::uint64_t& ends);

}  // namespace qcar
