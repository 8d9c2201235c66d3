// Whether a shell's job control reaches the program: a stop it is sent is then a real one.
#pragma once

namespace qcar {

/// Whether job control reaches the program's process group: a member's parent is in another
/// group of the same session, a shell that can stop the group and bring it back. Otherwise the
/// group is orphaned (the usual case under a BBS daemon, telnetd or setsid): the kernel
/// discards the stops sent to it, and no fg will come. Where it cannot tell, it says yes.
/// Async-signal-safe.
bool jobControlReaches();

}  // namespace qcar
