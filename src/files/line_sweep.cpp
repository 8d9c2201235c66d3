// The sweep's reads land on pages of their own, and the unfinished line of one read waits in
// front of the next.
#include "files/line_sweep.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/file_system.h"
#include "files/line_rules.h"
#include "files/page_buffer.h"
#include "system/native_errors.h"

namespace qcar {
namespace {

// The reads land on a page (see page_buffer.h), at offsets that are whole pages.
constexpr std::size_t kReadBytes = 256 * 1024;

std::size_t firstLineEnd(const unsigned char* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size && !isLineEndByte(bytes[at])) ++at;
  return at;
}

// Where the bytes' last line end stands, plus one; 0 when they hold none.
std::size_t afterLastLineEnd(const unsigned char* bytes, std::size_t size) {
  while (size > 0 && !isLineEndByte(bytes[size - 1])) --size;
  return size;
}

}  // namespace

bool sweepLines(int fd, const LineStretch& stretch, off_t dataEnd) {
  PageBuffer buffer = pageBuffer(kMostSweptLineBytes + kReadBytes);
  unsigned char* const fresh = buffer.get() + kMostSweptLineBytes;
  std::size_t carried = 0;
  unsigned char byteBefore = 0;
  bool skipping = false;  // inside a line too long to hand on
  for (off_t offset = 0;;) {
    std::size_t wanted = kReadBytes;
    if (dataEnd >= 0)
      wanted = static_cast<std::size_t>(std::clamp<off_t>(dataEnd - offset, 0, kReadBytes));
    ssize_t got = wanted == 0 ? 0 : uninterrupted([&] {
      return fileSystem().readAt(fd, fresh, wanted, offset);
    });
    if (got < 0) raiseNative(errno, NativeCause::Read);
    offset += got;
    unsigned char* bytes = fresh - carried;
    std::size_t size = carried + static_cast<std::size_t>(got);
    bool dataEnds = got == 0;
    if (const void* mark = std::memchr(fresh, kEndMark, static_cast<std::size_t>(got))) {
      size = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - bytes);
      dataEnds = true;
    }
    std::size_t from = 0;
    if (skipping) {
      from = firstLineEnd(bytes, size);
      if (from == size) {
        if (dataEnds) return false;
        carried = 0;
        continue;
      }
      byteBefore = bytes[from++];
      skipping = false;
    }
    if (dataEnds) return stretch(bytes + from, size - from, byteBefore, true);
    if (std::size_t whole = afterLastLineEnd(bytes + from, size - from); whole > 0) {
      if (stretch(bytes + from, whole, byteBefore, false)) return true;
      from += whole;
      byteBefore = bytes[from - 1];
    }
    carried = size - from;
    if (carried > kMostSweptLineBytes) {
      skipping = true;
      carried = 0;
    } else {
      std::memmove(fresh - carried, bytes + from, carried);
    }
  }
}

}  // namespace qcar
