// The system calls that the file code goes through, so that a test can make any of them fail,
// and what the file code builds on them: whole reads and writes, a path's folder and name.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qcar {

/// What the file code asks of the system to open, look at, read, write, cut, link, rename,
/// remove and lock the files and folders it works on. This class is the system itself, each
/// call passed straight on; a test derives from it to make some calls fail (a full disk, a
/// folder that refuses, an I/O error, a short read or write, an interruption) and passes the
/// rest on (ninja's DiskInterface). Each call answers as its system call does: -1 with errno
/// set on failure. No file call of the program goes round it.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  /// openat: a name in the folder open on folder.
  virtual int openAt(int folder, const char* name, int flags, mode_t mode);
  virtual int close(int fd);
  virtual ssize_t read(int fd, void* buffer, std::size_t size);
  virtual ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual ssize_t writeAt(int fd, const void* data, std::size_t size, off_t offset);
  virtual off_t seek(int fd, off_t offset, int whence);
  virtual int truncate(int fd, off_t length);
  /// stat, which follows links; lstat, which does not; fstat.
  virtual int status(const char* path, struct stat* st);
  virtual int linkStatus(const char* path, struct stat* st);
  virtual int openStatus(int fd, struct stat* st);
  /// Whether this process may use the file so (W_OK, R_OK), by its effective ids.
  virtual int access(const char* path, int mode);
  /// The path with every link followed and every "." and ".." gone (realpath).
  virtual int realPath(const char* path, std::string& resolved);
  /// The names in a folder, "." and ".." left out.
  virtual int listFolder(const char* path, std::vector<std::string>& names);
  /// The same, for the folder open on fd (opened O_RDONLY | O_DIRECTORY, not read yet), which
  /// stays open.
  virtual int listOpenFolder(int fd, std::vector<std::string>& names);
  /// A second name for what stands at from, a link itself when it is one; never replaces to.
  virtual int link(const char* from, const char* to);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int flock(int fd, int operation);
  /// fcntl with F_SETLK or F_GETLK.
  virtual int recordLock(int fd, int command, struct flock* range);
  /// 1 when another open of the file on fd (which must be open to be read only) may write to
  /// it, 0 when none may, -1 when the system cannot tell (no leases here, or not our file).
  virtual int writersElsewhere(int fd);
  /// The clock of the wait for another qcar's lock, and one pause of that wait.
  virtual std::chrono::steady_clock::time_point now();
  virtual void pause(std::chrono::milliseconds length);
  /// The time of day that a file's times are set by: how old a file is.
  virtual std::chrono::system_clock::time_point wallClock();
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

/// Removes the name, and cuts the file open on fd to this length, through the seam, again after
/// an interruption: 0, or -1 with errno set.
int unlinkUninterrupted(const std::string& path);
int truncateUninterrupted(int fd, off_t length);

/// Reads size bytes from offset, reading again after a short read or an interruption, until
/// all are there or the file ends: gives how many it read (fewer only where the file ends), or
/// -1 with errno set. A file system may give a read less than was asked for anywhere (network
/// and FUSE ones do): only a read that gives nothing is the end.
ssize_t readWholly(int fd, void* buffer, std::size_t size, off_t offset);

/// Writes all the bytes through the seam, again after a short write or an interruption,
/// stopping where the file takes nothing: gives 0, or the errno that stopped it.
int writeWholly(int fd, std::string_view data);

/// Writes all the bytes at this offset through the seam, again after a short write or an
/// interruption: gives 0, or the errno that stopped it (EIO for a write that took nothing).
int writeWhollyAt(int fd, std::string_view data, off_t offset);

/// The folder part of a native path, with its slash: "" for a name alone, "/" for a name in
/// the root.
std::string folderPart(const std::string& path);
/// The folder that holds a native path, as a path that names it: "." for a name alone.
std::string folderOf(const std::string& path);
/// The last part of a native path: what follows its folder part.
std::string namePart(const std::string& path);
/// The native path of an entry of a folder: the entry alone for "" (the current folder), else
/// the folder and the entry with one slash between them.
std::string pathIn(const std::string& folder, const std::string& entry);

}  // namespace qcar
