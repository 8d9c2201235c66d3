// A file system that fails on cue: full, refusing, failing with I/O errors, taking writes in
// part, interrupting calls; with a clock of its own for the wait on another qcar's lock.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace qcar::testing {

/// Whether the file open on this descriptor is the one this name names now.
inline bool namesFile(const std::string& name, int fd) {
  struct stat named, open;
  return ::stat(name.c_str(), &named) == 0 && fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

/// The file system of the file code for the life of the object; what it is not told to fail
/// goes to the real one, in the test's folder.
class FaultyDisk : public FileSystem {
 public:
  FaultyDisk() { installFileSystem(this); }
  ~FaultyDisk() override { installFileSystem(nullptr); }
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  /// Bytes the disk still takes: a write that needs more writes what fits, as a full disk
  /// does, and the next one fails with ENOSPC. Negative: no limit.
  std::int64_t room = -1;
  /// When set, room counts only the writes to this file (by its name in the test's folder):
  /// the records and temporaries beside it take none.
  std::string roomOnlyFor;
  /// Every write fails with this errno (EIO); 0: none.
  int writeError = 0;
  /// A write takes at most this many bytes; 0: all it is given.
  std::size_t mostPerWrite = 0;
  /// Opens that create or write, renames and removals fail with this errno, as in a folder
  /// of another user's or on a read-only mount (EACCES, EROFS); 0: none.
  int refusal = 0;
  /// A read gives at most this many bytes, as network and FUSE file systems may; 0: all it is
  /// asked for.
  std::size_t mostPerRead = 0;
  /// Reads at an offset (the looks at a file's end) fail with this errno (EIO); 0: none.
  int readAtError = 0;
  /// Cutting a file fails with this errno; 0: none.
  int truncateError = 0;
  /// Every call that a signal can interrupt (all but close and the locks, which never wait
  /// here) is interrupted once (EINTR) before it is let through.
  bool interrupting = false;
  /// Files are refused as an ordinary user who owns them is refused: one whose mode lets its
  /// owner not write is not to be written, even by root.
  bool asOwner = false;
  /// What another program's open of a file for writing says to writersElsewhere: 1 (one is
  /// open), 0 (none), or -1 (the system cannot tell, as without leases).
  int otherWriters = 0;
  /// The time of day that files' ages are reckoned by; none: the real one.
  std::optional<std::chrono::system_clock::time_point> wallTime;
  /// Called every time a read finds the end of a file, with the file's descriptor.
  std::function<void(int fd)> atEnd;
  /// Called before every call that may change what the disk holds (an open that may create,
  /// a write, a cut, a rename, a removal): the moments at which a run may be killed.
  std::function<void()> beforeChange;
  /// Makes beforeChange do this once, right before the moment-th change of what the disk holds
  /// (the first is 1): a kill, or another program acting, at that moment of a run.
  void atChange(int moment, std::function<void()> action) {
    beforeChange = [this, moment, action = std::move(action)] {
      if (changes == moment) action();
    };
  }
  /// Called before every call that looks a name up (opens, looks at a path, lists a folder,
  /// resolves links): the moments at which another program may swap what a name names.
  std::function<void()> beforeLook;
  /// Called at every pause of a wait for a lock, once the disk's clock has moved on.
  std::function<void()> atPause;
  /// How long the waits for locks have paused, by the disk's clock (which moves only then).
  std::chrono::milliseconds paused{0};
  /// How many calls that may change what the disk holds have come (see beforeChange): the
  /// moments of a run.
  int changes = 0;
  /// How many calls were interrupted.
  int interruptions = 0;
  /// How many bytes the reads of files from their reading position gave.
  std::int64_t bytesRead = 0;

  int open(const char* path, int flags, mode_t mode) override {
    looking();
    if (interrupted()) return -1;
    bool writes = (flags & (O_CREAT | O_TRUNC)) || (flags & O_ACCMODE) != O_RDONLY;
    if (flags & (O_CREAT | O_TRUNC)) changing();
    if (refusal && writes) return fail(refusal);
    if (writes && (flags & O_ACCMODE) != O_RDONLY && ownerMayNotWrite(path)) return fail(EACCES);
    return FileSystem::open(path, flags, mode);
  }
  int openAt(int folder, const char* name, int flags, mode_t mode) override {
    looking();
    return FileSystem::openAt(folder, name, flags, mode);
  }
  int status(const char* path, struct stat* st) override {
    looking();
    return FileSystem::status(path, st);
  }
  int linkStatus(const char* path, struct stat* st) override {
    looking();
    return FileSystem::linkStatus(path, st);
  }
  int realPath(const char* path, std::string& resolved) override {
    looking();
    return FileSystem::realPath(path, resolved);
  }
  int listFolder(const char* path, std::vector<std::string>& names) override {
    looking();
    return FileSystem::listFolder(path, names);
  }
  int listOpenFolder(int fd, std::vector<std::string>& names) override {
    looking();
    return FileSystem::listOpenFolder(fd, names);
  }
  int access(const char* path, int how) override {
    looking();
    if ((how & W_OK) && ownerMayNotWrite(path)) return fail(EACCES);
    return FileSystem::access(path, how);
  }
  int link(const char* from, const char* to) override {
    changing();
    if (interrupted()) return -1;
    if (refusal) return fail(refusal);
    return FileSystem::link(from, to);
  }
  int writersElsewhere(int fd) override {
    if (otherWriters >= 0 && FileSystem::writersElsewhere(fd) == 1) return 1;
    return otherWriters;
  }
  std::chrono::system_clock::time_point wallClock() override {
    return wallTime ? *wallTime : FileSystem::wallClock();
  }
  ssize_t read(int fd, void* buffer, std::size_t size) override {
    if (interrupted()) return -1;
    if (mostPerRead && size > mostPerRead) size = mostPerRead;
    ssize_t n = FileSystem::read(fd, buffer, size);
    if (n > 0) bytesRead += n;
    if (n == 0 && atEnd) atEnd(fd);
    return n;
  }
  ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset) override {
    if (interrupted()) return -1;
    if (readAtError) return fail(readAtError);
    if (mostPerRead && size > mostPerRead) size = mostPerRead;
    return FileSystem::readAt(fd, buffer, size, offset);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    changing();
    if (interrupted()) return -1;
    if (writeError) return fail(writeError);
    if (mostPerWrite && size > mostPerWrite) size = mostPerWrite;
    if (room >= 0 && roomCounts(fd)) {
      if (room == 0) return fail(ENOSPC);
      if (static_cast<std::int64_t>(size) > room) size = static_cast<std::size_t>(room);
    }
    ssize_t n = FileSystem::write(fd, data, size);
    if (n > 0 && room >= 0 && roomCounts(fd)) room -= n;
    return n;
  }
  ssize_t writeAt(int fd, const void* data, std::size_t size, off_t offset) override {
    changing();
    if (interrupted()) return -1;
    if (writeError) return fail(writeError);
    if (mostPerWrite && size > mostPerWrite) size = mostPerWrite;
    // Only what goes past the end of the file needs room.
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    std::int64_t beyond = std::max<std::int64_t>(
        0, static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(size) - st.st_size);
    bool counts = room >= 0 && roomCounts(fd);
    if (counts && beyond > room) {
      std::int64_t fits = static_cast<std::int64_t>(size) - (beyond - room);
      if (fits <= 0) return fail(ENOSPC);
      size = static_cast<std::size_t>(fits);
      beyond = room;
    }
    ssize_t n = FileSystem::writeAt(fd, data, size, offset);
    if (n > 0 && counts)
      room -= std::max<std::int64_t>(0, static_cast<std::int64_t>(offset) + n - st.st_size);
    return n;
  }
  int truncate(int fd, off_t length) override {
    changing();
    if (interrupted()) return -1;
    if (truncateError) return fail(truncateError);
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    int result = FileSystem::truncate(fd, length);
    // What a cut frees is room again.
    if (result == 0 && room >= 0 && roomCounts(fd) && length < st.st_size)
      room += st.st_size - length;
    return result;
  }
  int rename(const char* from, const char* to) override {
    changing();
    if (interrupted()) return -1;
    if (refusal) return fail(refusal);
    return FileSystem::rename(from, to);
  }
  int unlink(const char* path) override {
    changing();
    if (interrupted()) return -1;
    if (refusal) return fail(refusal);
    return FileSystem::unlink(path);
  }
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point{} + paused;
  }
  void pause(std::chrono::milliseconds length) override {
    paused += length;
    if (atPause) atPause();
  }

 private:
  void changing() {
    ++changes;
    if (beforeChange) beforeChange();
  }
  void looking() {
    if (beforeLook) beforeLook();
  }
  bool roomCounts(int fd) const { return roomOnlyFor.empty() || namesFile(roomOnlyFor, fd); }
  bool ownerMayNotWrite(const char* path) {
    struct stat st;
    return asOwner && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
  }
  static int fail(int err) {
    errno = err;
    return -1;
  }
  // Every other call is interrupted: the first try of each, then its retry goes through.
  bool interrupted() {
    if (!interrupting) return false;
    interruptNext_ = !interruptNext_;
    if (!interruptNext_) return false;
    ++interruptions;
    errno = EINTR;
    return true;
  }
  bool interruptNext_ = false;
};

}  // namespace qcar::testing
