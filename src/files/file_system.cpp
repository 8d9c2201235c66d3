// The system's own file calls, behind the seam that tests fill with failures.
#include "files/file_system.h"

#include <sys/file.h>
#include <unistd.h>

#include <thread>

namespace qcar {
namespace {

constinit FileSystem systemCalls;
FileSystem* installed = &systemCalls;

}  // namespace

int FileSystem::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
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
int FileSystem::truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileSystem::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::unlink(const char* path) { return ::unlink(path); }
int FileSystem::flock(int fd, int operation) { return ::flock(fd, operation); }
int FileSystem::recordLock(int fd, int command, struct flock* range) {
  return ::fcntl(fd, command, range);
}
std::chrono::steady_clock::time_point FileSystem::now() {
  return std::chrono::steady_clock::now();
}
void FileSystem::pause(std::chrono::milliseconds length) { std::this_thread::sleep_for(length); }

FileSystem& fileSystem() { return *installed; }

void installFileSystem(FileSystem* fileSystem) {
  installed = fileSystem ? fileSystem : &systemCalls;
}

}  // namespace qcar
