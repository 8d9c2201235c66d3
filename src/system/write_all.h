// Writing bytes whole, in as many write calls as that takes: the one loop behind the terminal's
// frames and restore, the wake pipe and the files.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace qcar {

/// What writeAll does while the descriptor takes nothing for now (EAGAIN).
enum class WhenFull {
  /// Stop with EAGAIN: a full wake pipe already holds a wake, and a file that refuses is an
  /// error.
  Stop,
  /// Wait with poll until it takes more, however long that is: a frame for a slow terminal.
  Wait,
  /// Make the descriptor non-blocking for the length of the call, try again every 20 ms, and
  /// stop with EAGAIN after 2 seconds in which it took nothing: a restore that nobody reads
  /// must not keep a signal from ending the program.
  Persevere,
};

/// One write call, answering as write(2) does.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

/// Writes all the bytes, again after EINTR; gives 0, or the errno that stopped it (EIO for a
/// write that took nothing). Async-signal-safe when the write call is.
int writeAll(int fd, std::string_view data, WhenFull whenFull, WriteCall write = ::write);

}  // namespace qcar
