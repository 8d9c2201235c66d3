// One read of a file from its start to the end of its data, handed on a stretch of whole lines at
// a time, at the speed of the page cache.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace qcar {

/// A stretch of whole lines: it begins where a line begins, right after the line end byteBefore
/// (0 at the file's start), and ends with a line end unless dataEnds, when the data ends there
/// and its last line needs none. It holds no Ctrl-Z. True stops the sweep.
using LineStretch = std::function<bool(const unsigned char* bytes, std::size_t size,
                                       unsigned char byteBefore, bool dataEnds)>;

/// Longer than any line a tagline file can give (readLine refuses one of 32,768 bytes): a line
/// of more bytes is passed over, never handed on.
inline constexpr std::size_t kMostSweptLineBytes = 64 * 1024;

/// Reads the file open on fd through the file seam, whatever its reading position, from its start
/// to its first Ctrl-Z, or to dataEnd when that comes first (-1: the file's end), and hands on
/// its lines in stretches of up to 256 KiB. True when a stretch stopped the sweep. A short read
/// is read on from; a failed read raises its error.
bool sweepLines(int fd, const LineStretch& stretch, off_t dataEnd = -1);

}  // namespace qcar
