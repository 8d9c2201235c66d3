// Another process for the tests of sharing and refusal: one that holds a record lock, and a
// run of test code as an ordinary user.
#pragma once

#include <fcntl.h>
#include <grp.h>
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

/// Runs the action in a child process as user and group 65534 (nobody), which may write only
/// where everyone may; gives what the action returned (0 to 255), or -1 when the child could
/// not become that user. Only root can do this: callers skip otherwise.
inline int asNobody(const std::function<int()>& action) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
    _exit(action() & 0xff);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  return code == 255 ? -1 : code;
}

}  // namespace qcar::testing
