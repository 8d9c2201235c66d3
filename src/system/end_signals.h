// The signals that end the program, and holding them off while a file is half-written.
#pragma once

#include <signal.h>

namespace qcar {

/// The signals that end the program: SIGHUP (the caller gone), SIGINT, SIGQUIT and SIGTERM.
inline constexpr int kEndSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

/// Whether this signal is one of kEndSignals. Async-signal-safe.
constexpr bool isEndSignal(int sig) {
  for (int end : kEndSignals)
    if (sig == end) return true;
  return false;
}

/// Adds kEndSignals to the set. Async-signal-safe.
void addEndSignals(sigset_t& set);

/// Blocks the end signals until the matching releaseEndSignals; holds nest, and the last
/// release puts back the mask found by the first hold.
void holdEndSignals();
/// Ends one hold of the end signals.
void releaseEndSignals();

/// Holds the end signals for the length of a scope.
class EndSignalHold {
 public:
  EndSignalHold() { holdEndSignals(); }
  ~EndSignalHold() { releaseEndSignals(); }
  EndSignalHold(const EndSignalHold&) = delete;
  EndSignalHold& operator=(const EndSignalHold&) = delete;
};

}  // namespace qcar
