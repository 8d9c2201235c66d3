// A wait clock for tests: a wait that would time out moves the clock on by itself instead of
// waiting, and what a test has scheduled (bytes typed after a pause) happens at its moment.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include "system/wait_clock.h"

namespace qcar::testing {

/// Starts at 0 ms. A wait looks at its descriptors without waiting; when none is ready it
/// moves the clock on to its timeout, or to the next scheduled moment before that (which then
/// happens, and the wait looks again). A wait with no limit and nothing scheduled waits for
/// real, for a descriptor only. Installed for the life of the object.
class SteppedWaitClock : public WaitClock {
 public:
  SteppedWaitClock() { installWaitClock(this); }
  ~SteppedWaitClock() override { installWaitClock(nullptr); }
  SteppedWaitClock(const SteppedWaitClock&) = delete;
  SteppedWaitClock& operator=(const SteppedWaitClock&) = delete;

  std::int64_t nowMs() override { return now_; }

  int poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    std::int64_t until = timeoutMs < 0 ? -1 : now_ + timeoutMs;
    for (;;) {
      int ready = count > 0 ? ::poll(fds, count, 0) : 0;
      if (ready != 0) return ready;
      auto next = scheduled_.begin();
      bool happens = next != scheduled_.end() && (until < 0 || next->first <= until);
      if (!happens) break;
      now_ = std::max(now_, next->first);
      std::function<void()> action = std::move(next->second);
      scheduled_.erase(next);
      action();
    }
    if (until < 0) return ::poll(fds, count, -1);
    now_ = until;
    return 0;
  }

  /// Has this happen once the clock reaches atMs.
  void at(std::int64_t atMs, std::function<void()> action) {
    scheduled_.emplace(atMs, std::move(action));
  }

 private:
  std::int64_t now_ = 0;
  std::multimap<std::int64_t, std::function<void()>> scheduled_;
};

}  // namespace qcar::testing
