// The one table from native errors to run-time error numbers.
#include "system/native_errors.h"

#include <cerrno>

#include "system/run_error.h"

namespace qcar {

// Maps an errno to a run-time error number in one switch, and raiseNative raises the result. Only
// ENOENT depends on the cause: OpenInput gives 53, the code openConfigWithData takes for a missing
// configuration, and other causes give 76. An unlisted errno becomes 57.
int codeForNative(int err, NativeCause cause) {
  switch (err) {
    case ENOENT:
      return cause == NativeCause::OpenInput ? 53 : 76;
    case ENOTDIR:
      return 76;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 75;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENAMETOOLONG:
    case ELOOP:
      return 64;
    case EWOULDBLOCK:
    case ETXTBSY:
    case EBUSY:
      return 70;
    case ENXIO:
    case ENODEV:
      return 68;
    case ENOMEM:
      return 7;
    default:
      return 57;
  }
}

void raiseNative(int err, NativeCause cause) { raiseRunError(codeForNative(err, cause)); }

}  // namespace qcar
