// Other processes for the tests of sharing: one that holds a record lock, and one that does
// something at a chosen moment of a run, as a second run at the same time would.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qcar::testing {

/// A child process that holds an fcntl record lock on a file until this object goes. The
/// constructor returns once the child says it holds the lock, so nothing waits on a guess.
class LockHolder {
 public:
  LockHolder(const std::string& path, short type, std::int64_t start, std::int64_t length) {
    int held[2];
    int release[2];
    if (pipe(held) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(held[0]);
      ::close(release[1]);
      int fd = ::open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
      struct flock lock {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      lock.l_start = static_cast<off_t>(start);
      lock.l_len = static_cast<off_t>(length);
      char answer = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'H' : 'F';
      if (::write(held[1], &answer, 1) != 1) _exit(1);
      char ignored;
      while (::read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    release_ = release[1];
    char answer = 0;
    holds_ = ::read(held[0], &answer, 1) == 1 && answer == 'H';
    ::close(held[0]);
  }
  ~LockHolder() {
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  /// Whether the child got the lock.
  bool holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holds_ = false;
};

/// Does this in a child process, a copy of this one as it stands, and waits for it to end: a
/// second process acting at exactly this moment (under locks of its own, since a process never
/// conflicts with its own record locks). The child ends without unwinding, leaving this
/// process's files to it. Gives the child's exit status: 0 when the body returned.
inline int inOtherProcess(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qcar::testing
