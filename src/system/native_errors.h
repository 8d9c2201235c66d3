// Native errors as run-time error numbers: the one table, for the file code above.
#pragma once

namespace qcar {

/// What was being done when a native call failed; a missing file means 53 only for input.
enum class NativeCause { Open, OpenInput, Read, Write };

/// The run-time error number for this errno.
int codeForNative(int err, NativeCause cause);

/// Raises the run-time error for this errno.
[[noreturn]] void raiseNative(int err, NativeCause cause);

}  // namespace qcar
