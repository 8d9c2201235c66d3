// Holds of the end signals. The terminal's handlers for them leave through _exit wherever the
// program is; while a file is half-written they wait the moment it takes to finish or undo the
// write, so that such an end leaves no half line and no temporary behind, and nothing waits for
// a key meanwhile. SIGKILL cannot wait: what it leaves is a temporary that nobody takes for the
// real file.
#include "system/end_signals.h"

namespace qcar {
namespace {

int holdDepth = 0;
sigset_t maskBeforeHold;

}  // namespace

void addEndSignals(sigset_t& set) {
  for (int sig : kEndSignals) sigaddset(&set, sig);
}

void holdEndSignals() {
  if (holdDepth++ > 0) return;
  sigset_t ending;
  sigemptyset(&ending);
  addEndSignals(ending);
  sigprocmask(SIG_BLOCK, &ending, &maskBeforeHold);
}

void releaseEndSignals() {
  if (--holdDepth > 0) return;
  sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

}  // namespace qcar
