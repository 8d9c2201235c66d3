// The system calls that numbered files go through, so that a test can make any of them fail.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

namespace qcar {

/// What the file code asks of the system to open, read, write, cut, rename, remove and lock
/// the files it works on. This class is the system itself, each call passed straight on; a
/// test derives from it to make some calls fail (a full disk, a folder that refuses, an I/O
/// error, a short write, an interruption) and passes the rest on (ninja's DiskInterface).
/// Each call answers as its system call does: -1 with errno set on failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual int close(int fd);
  virtual ssize_t read(int fd, void* buffer, std::size_t size);
  virtual ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int truncate(int fd, off_t length);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int flock(int fd, int operation);
  /// fcntl with F_SETLK or F_GETLK.
  virtual int recordLock(int fd, int command, struct flock* range);
  /// The clock of the wait for another qcar's append lock, and one pause of that wait.
  virtual std::chrono::steady_clock::time_point now();
  virtual void pause(std::chrono::milliseconds length);
};

/// The file system the file code goes through: the system's own unless a test installed one.
FileSystem& fileSystem();
/// Makes this the file system the file code goes through; nullptr goes back to the system's.
void installFileSystem(FileSystem* fileSystem);

/// Makes the call again for as long as a signal interrupts it (EINTR). Not for close, which
/// has let go of its descriptor even when interrupted.
template <typename Call>
auto uninterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace qcar
