// The clock the program's waits run on: the system's monotonic clock and poll(2), or a test's,
// which moves on by itself instead of waiting.
#pragma once

#include <poll.h>

#include <cstdint>

namespace qcar {

/// Time that only goes forward, and the waits measured on it: the key wait's timeouts (the
/// lone Esc, a terminal string cut short, the idle limit) and the restore's patience.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  /// Milliseconds since some moment of the clock's own.
  virtual std::int64_t nowMs() = 0;
  /// As poll(2): waits until one of the descriptors is ready, or timeoutMs have passed (-1: no
  /// limit; an empty set waits for the time alone). Async-signal-safe in the system's clock.
  virtual int poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
};

/// Makes this clock the one the waits run on; nullptr goes back to the system's.
void installWaitClock(WaitClock* clock);
/// The clock the waits run on. Async-signal-safe.
WaitClock& waitClock();

}  // namespace qcar
