// Read buffers that start on a page, as a file's pages do in the page cache: a copy between the
// two at different offsets in their pages runs at a fraction of the speed on some processors.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace qcar {

/// The page that read buffers start on, and that reads from a place in a file start from.
inline constexpr std::align_val_t kPage{4096};

/// Frees a buffer that pageBuffer made.
struct PageBufferDelete {
  void operator()(unsigned char* p) const { ::operator delete[](p, kPage); }
};

/// A buffer that starts on a page.
using PageBuffer = std::unique_ptr<unsigned char[], PageBufferDelete>;

/// A new buffer of this many bytes that starts on a page.
inline PageBuffer pageBuffer(std::size_t size) {
  return PageBuffer(new (kPage) unsigned char[size]);
}

}  // namespace qcar
