// Opens and sharing locks through the file seam.
#include "files/file_opening.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

#include "files/file_system.h"
#include "system/native_errors.h"
#include "system/run_error.h"

namespace qcar {

// Opens files for the code that works on them and settles what may be done with the descriptor.
// Both ways of opening go through fileSystem(), repeat after an interruption and report failure as
// -1 with errno, while the status and lock checks on an open descriptor raise run errors instead.
// OpenedFile keeps the descriptor through those checks, so that a raise between opening and
// handing on still closes it.
int openExisting(const std::string& path, int flags) {
  return uninterrupted([&] { return fileSystem().open(path.c_str(), kOpenFlags | flags, 0); });
}

int openOrCreate(const std::string& path, int flags) {
  FileSystem& fs = fileSystem();
  for (int tries = 0; tries < 8; ++tries) {
    int fd = uninterrupted([&] { return fs.open(path.c_str(), flags, 0); });
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = uninterrupted([&] { return fs.open(path.c_str(), flags | O_CREAT | O_EXCL, 0666); });
    if (fd >= 0 || errno != EEXIST) return fd;
    // Made by another a moment ago (open it), or a link that leads nowhere (leave it).
    struct stat st;
    if (fs.linkStatus(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        fs.status(path.c_str(), &st) != 0)
      break;
  }
  // Reached for a link that leads nowhere, but also after eight rounds in which the name kept
  // appearing and vanishing. The status calls may have changed errno, so it is set afresh.
  errno = EEXIST;
  return -1;
}

struct stat statusOfOpened(int fd, bool devicesToo) {
  struct stat st;
  if (fileSystem().openStatus(fd, &st) != 0) raiseNative(errno, NativeCause::Open);
  if (!(S_ISREG(st.st_mode) || (devicesToo && S_ISCHR(st.st_mode)))) raiseRunError(75);
  return st;
}

void lockOrRefuse(int fd, bool exclusive) {
  if (!tryLock(fd, exclusive)) raiseRunError(70);
}

bool tryLock(int fd, bool exclusive) {
  int how = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  // Only EWOULDBLOCK means that another holds the lock. Any other failure gives true with no lock
  // held.
  return uninterrupted([&] { return fileSystem().flock(fd, how); }) == 0 || errno != EWOULDBLOCK;
}

void blockingAgain(int fd, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) fileSystem().close(fd_);
}

int OpenedFile::release() { return std::exchange(fd_, -1); }

}  // namespace qcar
