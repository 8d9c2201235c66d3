// The write-all loop: EINTR is tried again, EAGAIN handled as the caller asks. Async-signal-safe:
// write, poll (on the wait clock) and fcntl only.
#include "system/write_all.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>

#include "system/wait_clock.h"

namespace qcar {
namespace {

constexpr int kPatienceMs = 2000;
constexpr int kRetryMs = 20;

}  // namespace

int writeAll(int fd, std::string_view data, WhenFull whenFull, WriteCall write) {
  int flags = -1;
  if (whenFull == WhenFull::Persevere) {
    int found = fcntl(fd, F_GETFL);
    if (found >= 0 && (found & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, found | O_NONBLOCK) == 0)
      flags = found;
  }
  int err = 0;
  for (int waitedMs = 0; !data.empty();) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      waitedMs = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    err = n == 0 ? EIO : errno;
    if (err != EAGAIN && err != EWOULDBLOCK) break;
    if (whenFull == WhenFull::Wait) {
      pollfd out{fd, POLLOUT, 0};
      waitClock().poll(&out, 1, -1);
    } else if (whenFull == WhenFull::Persevere) {
      // Not poll for POLLOUT: a serial line reports it only once its buffer has all but
      // drained, seconds at 2,400 bps, while it takes a few bytes at every moment.
      waitClock().poll(nullptr, 0, kRetryMs);
      waitedMs += kRetryMs;
      if (waitedMs >= kPatienceMs) break;
    } else {
      break;
    }
    err = 0;
  }
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
  return err;
}

}  // namespace qcar
