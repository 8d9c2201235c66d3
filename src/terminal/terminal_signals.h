// The signals the terminal handles: an end signal restores it and ends the program (or wakes the
// key wait, which ends it), a stop hands it to the shell and a continue takes it back, a resize
// has the screen drawn again.
#pragma once

#include <signal.h>

namespace qcar {

/// Blocks the signals the terminal handles for the length of a scope, so that none finds the
/// terminal half set up or half handed back.
class TerminalSignalsBlocked {
 public:
  TerminalSignalsBlocked();
  ~TerminalSignalsBlocked();
  TerminalSignalsBlocked(const TerminalSignalsBlocked&) = delete;
  TerminalSignalsBlocked& operator=(const TerminalSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

/// Installs the handlers (what the caller chose to ignore stays ignored; SIGPIPE is ignored);
/// the wake pipe opens at the first wait. Where standard input or output is a terminal, stop, continue
/// and resize are handled too, and SIGTTIN and SIGTTOU ignored; with neither, a stop or a
/// resize has nothing to act on. From here a signal acts on the terminal. Called with the
/// signals blocked, before the terminal's modes are first changed.
void startTerminalSignals(bool aTerminal);
/// Hands the terminal back unless a handler did, puts back the handlers found and closes the
/// wake pipe. Called with the signals blocked.
void stopTerminalSignals();
/// The terminal was handed back for the last time, the process ends: the handlers and the wake
/// pipe stay for its last moments, in which a signal only ends it.
void leaveTerminalSignals();
/// The read end of the pipe through which a signal wakes a key wait, with the number of each
/// signal that came as one byte, opened at the first call; -1 when there is none, and a wait
/// is woken by EINTR alone. Not for the handlers.
int wakePipe();
/// Whether a key wait is on: a signal then only wakes it, and the wait acts on it.
void setWaiting(bool waiting);
/// Whether the terminal came back from the shell or was resized since the screen was last
/// drawn afresh: what it shows is unknown.
bool redrawWanted();
/// The screen is being drawn afresh.
void redrawTaken();

}  // namespace qcar
