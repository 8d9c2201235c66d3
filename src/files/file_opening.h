// Opening the files that the file code works on, and the sharing locks on them: nothing is
// created through a link that leads nowhere, no open waits for a FIFO's writer, and a lock that
// another program holds is refused at once.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace qcar {

/// The flags of every open of a file that may be there already, besides its access mode: a
/// FIFO must not wait for a writer (it is no file to read or append to, and refused once open).
inline constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

/// Opens what stands at this native path, never creating it, with kOpenFlags and these; again
/// after EINTR. Gives -1 with errno set on failure.
int openExisting(const std::string& path, int flags);

/// Opens path with these flags, creating it when missing with O_EXCL, so that a link that
/// leads nowhere is never followed to create its target. Gives -1 with errno set on failure;
/// EEXIST then means that such a link stands at path.
int openOrCreate(const std::string& path, int flags);

/// The status of the file open on fd, which must be a regular file (or a character device,
/// where devices are taken): anything else raises 75; a failing fstat raises its error as an
/// open's.
struct stat statusOfOpened(int fd, bool devicesToo);

/// Takes a sharing lock on the open file without waiting: shared, or exclusive. A lock that
/// another holds in the way raises 70; a file system without locks has nothing to share with,
/// and the file is used unlocked.
void lockOrRefuse(int fd, bool exclusive);
/// As lockOrRefuse, saying false instead of raising 70 when a lock is in the way.
bool tryLock(int fd, bool exclusive);

/// Makes reads and writes of an open device wait again, as they do in the rest of the program.
/// A regular file's never wait for anything, O_NONBLOCK or not: it is left as it is.
void blockingAgain(int fd, const struct stat& status);

/// A descriptor closed when the scope ends, unless it was let go of.
class OpenedFile {
 public:
  explicit OpenedFile(int fd) : fd_(fd) {}
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  int fd() const { return fd_; }
  /// Hands the descriptor on: it stays open.
  int release();

 private:
  int fd_;
};

}  // namespace qcar
