// The system's clock for the waits: CLOCK_MONOTONIC, which no change of the time of day moves,
// and poll(2).
#include "system/wait_clock.h"

#include <time.h>

namespace qcar {
namespace {

class SystemWaitClock : public WaitClock {
 public:
  std::int64_t nowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
  }
  int poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    return ::poll(fds, count, timeoutMs);
  }
};

// Made before anything runs, so that a signal handler finds it whenever it comes.
SystemWaitClock systemClock;
WaitClock* installed = nullptr;

}  // namespace

void installWaitClock(WaitClock* clock) { installed = clock; }

WaitClock& waitClock() { return installed ? *installed : systemClock; }

}  // namespace qcar
