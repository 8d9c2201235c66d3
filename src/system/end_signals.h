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

/// The exit status of a run whose caller is gone (SIGHUP, the end of the keys, the idle limit):
/// that of any clean end, as the lister's "Q".
inline constexpr int kCallerGoneStatus = 0;

/// Whether this end signal says that the caller is gone, as SIGHUP does: the run ends at once
/// and cleanly, with kCallerGoneStatus.
constexpr bool meansCallerGone(int sig) { return sig == SIGHUP; }

/// The exit status of a run that this end signal ends: kCallerGoneStatus for the caller gone,
/// 128 + the signal's number for the others. Async-signal-safe.
constexpr int endStatus(int sig) { return meansCallerGone(sig) ? kCallerGoneStatus : 128 + sig; }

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
