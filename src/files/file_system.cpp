// The system's own file calls, behind the seam that tests fill with failures.
#include "files/file_system.h"

#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include "system/write_all.h"

namespace qcar {
namespace {

// Passes file calls to the system through one replaceable object, and builds whole reads and
// writes and the splitting of paths on top. The FileSystem methods are thin wrappers, apart from
// the folder listings, the link resolving and the lease probe, which take several steps. The free
// functions reach them through fileSystem(), which follows the pointer installed here, so a
// replacement takes effect from the next call. The path helpers at the end work on text alone and
// never touch the disk.
constinit FileSystem systemCalls;
// Not owned: an installed object must outlive its use here, until another or nullptr is installed.
FileSystem* installed = &systemCalls;

}  // namespace

int FileSystem::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileSystem::openAt(int folder, const char* name, int flags, mode_t mode) {
  return ::openat(folder, name, flags, mode);
}
int FileSystem::close(int fd) { return ::close(fd); }
ssize_t FileSystem::read(int fd, void* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}
ssize_t FileSystem::readAt(int fd, void* buffer, std::size_t size, off_t offset) {
  return ::pread(fd, buffer, size, offset);
}
ssize_t FileSystem::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
ssize_t FileSystem::writeAt(int fd, const void* data, std::size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}
off_t FileSystem::seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int FileSystem::truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileSystem::status(const char* path, struct stat* st) { return ::stat(path, st); }
int FileSystem::linkStatus(const char* path, struct stat* st) { return ::lstat(path, st); }
int FileSystem::openStatus(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileSystem::access(const char* path, int mode) {
  return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS);
}
int FileSystem::realPath(const char* path, std::string& resolved) {
  // Given nullptr, realpath allocates its answer with malloc, so it has to go back through free.
  // On failure resolved keeps what it held.
  std::unique_ptr<char, decltype(&std::free)> found(::realpath(path, nullptr), &std::free);
  if (!found) return -1;
  resolved = found.get();
  return 0;
}
int FileSystem::listFolder(const char* path, std::vector<std::string>& names) {
  // Opened, then read as a folder already open is: with getdents64, without the fstat of opendir.
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  int listed = listOpenFolder(fd, names);
  // Closing may overwrite errno, and the caller needs the one that the listing set.
  int err = errno;
  ::close(fd);
  errno = err;
  return listed;
}
int FileSystem::listOpenFolder(int fd, std::vector<std::string>& names) {
  names.clear();
#ifdef QCAR_HAVE_GETDENTS64
  // The kernel fills this with packed records that are read in place as dirent64, hence the
  // alignment. A large folder takes several rounds, until a call gives 0 bytes.
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
      // Records vary in length with their names, so each one tells where the next begins: after
      // records of 24 and 32 bytes, at goes 0, 24, 56.
      at += entry->d_reclen;
    }
  }
#else
  // A second descriptor, for the stream to own and close.
  int copy = ::dup(fd);
  if (copy < 0) return -1;
  // From here the stream owns copy, and closedir closes it while fd stays open. Both share one
  // read position, so a listing leaves fd's at the end too.
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return -1;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return 0;
#endif
}
int FileSystem::link(const char* from, const char* to) {
  // Without AT_SYMLINK_FOLLOW a symbolic link at from gets the second name itself, not its target.
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
int FileSystem::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::unlink(const char* path) { return ::unlink(path); }
int FileSystem::flock(int fd, int operation) { return ::flock(fd, operation); }
int FileSystem::recordLock(int fd, int command, struct flock* range) {
  return ::fcntl(fd, command, range);
}
int FileSystem::writersElsewhere(int fd) {
#if defined(F_SETLEASE) && defined(F_SETSIG)
  // A read lease is refused while any other open of the file may write to it. Should someone
  // open it to write in the moment the lease is held, the kernel tells the holder with a
  // signal: SIGURG, which nothing here handles and which does nothing by default, rather than
  // SIGIO, which would end the run.
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return -1;
  // The lease is only a probe: being granted it is the answer, and it is given back at once.
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return 0;
  }
  return errno == EAGAIN ? 1 : -1;
#else
  (void)fd;
  return -1;
#endif
}
std::chrono::steady_clock::time_point FileSystem::now() { return std::chrono::steady_clock::now(); }
void FileSystem::pause(std::chrono::milliseconds length) { std::this_thread::sleep_for(length); }
std::chrono::system_clock::time_point FileSystem::wallClock() {
  return std::chrono::system_clock::now();
}

FileSystem& fileSystem() { return *installed; }

void installFileSystem(FileSystem* fileSystem) {
  installed = fileSystem ? fileSystem : &systemCalls;
}

int unlinkUninterrupted(const std::string& path) {
  return uninterrupted([&] { return fileSystem().unlink(path.c_str()); });
}

int truncateUninterrupted(int fd, off_t length) {
  return uninterrupted([&] { return fileSystem().truncate(fd, length); });
}

ssize_t readWholly(int fd, void* buffer, std::size_t size, off_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = uninterrupted([&] {
      // Each round asks only for what is still missing: with size 100 at offset 1000, a first read
      // of 60 is followed by one of 40 at offset 1060, stored from byte 60 on.
      return fileSystem().readAt(fd, bytes + got, size - got, offset + static_cast<off_t>(got));
    });
    // An error after some bytes still gives -1: the count so far is dropped, though the buffer has
    // been written to.
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

int writeWholly(int fd, std::string_view data) {
  // The write is handed over as a function so that these bytes, too, go through the installed file
  // system.
  return writeAll(fd, data, WhenFull::Stop, [](int to, const void* bytes, std::size_t size) {
    return fileSystem().write(to, bytes, size);
  });
}

int writeWhollyAt(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    ssize_t n =
        uninterrupted([&] { return fileSystem().writeAt(fd, data.data(), data.size(), offset); });
    // A write that took nothing would be repeated with the same data for ever, and it sets no
    // errno, so EIO is given for it.
    if (n <= 0) return n == 0 ? EIO : errno;
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<off_t>(n);
  }
  return 0;
}

std::string folderPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // The slash stays, so this and namePart joined give the path back: "Sub/new.txt" splits into
  // "Sub/" and "new.txt", and "Sub/" into "Sub/" and "".
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string folderOf(const std::string& path) {
  std::string folder = folderPart(path);
  if (folder.empty()) return ".";
  // "Sub/new.txt" gives "Sub", but for "/x" the lone slash has to stay: without it the root would
  // become an empty path.
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

std::string namePart(const std::string& path) { return path.substr(folderPart(path).size()); }

std::string pathIn(const std::string& folder, const std::string& entry) {
  // Tested first because back() needs a character, and because a slash put before the entry would
  // move it from the current folder to the root.
  if (folder.empty()) return entry;
  return folder.back() == '/' ? folder + entry : folder + "/" + entry;
}

}  // namespace qcar
