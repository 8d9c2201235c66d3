// The modes of the terminal on standard input: those it had, raw mode, and whose it is; and the
// size of the one on standard output.
#pragma once

namespace qcar {

/// Keeps the modes of the terminal on standard input and makes raw ones from them, changing
/// nothing yet (enterRawMode does). False when standard input is no terminal (its modes cannot
/// be read).
bool takeTerminalModes();
/// Raw mode again, where modes were kept and the program is in the foreground.
/// Async-signal-safe.
void enterRawMode();
/// The modes the terminal had, put back where raw mode is on. Async-signal-safe.
void leaveRawMode();
/// Forgets the modes kept: raw mode is neither entered nor left until they are taken again.
void forgetTerminalModes();
/// The rows of the terminal on standard output, from its window size; 0 where it has none (a
/// pseudo-terminal nobody gave a size), -1 where standard output is no terminal.
int windowRows();
/// Whether the program's process group owns the terminal, or the terminal is none that it
/// controls (and so knows no foreground). Async-signal-safe.
bool inForeground();

}  // namespace qcar
