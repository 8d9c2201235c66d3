// Job control found by walking the parents that share the program's process group, through
// /proc where the system has it.
#include "terminal/job_control.h"

#include <fcntl.h>
#include <unistd.h>

#include "system/numbers.h"

namespace qcar {
namespace {

// The parent of another process from /proc, or -1 where it cannot be known. Async-signal-
// safe: open, read and close only.
pid_t parentOf(pid_t pid) {
  char path[40] = "/proc/";
  char* end = writeDigits(path + 6, static_cast<unsigned long long>(pid));
  for (const char* s = "/stat"; *s != '\0';) *end++ = *s++;
  *end = '\0';
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[512];
  ssize_t got = read(fd, buf, sizeof buf);
  close(fd);
  // "pid (name) state ppid ...", where the name may hold anything, brackets too.
  ssize_t at = got - 1;
  while (at >= 0 && buf[at] != ')') --at;
  at += 4;
  if (at <= 3 || at >= got) return -1;
  pid_t parent = 0;
  for (; at < got && buf[at] >= '0' && buf[at] <= '9'; ++at) parent = parent * 10 + (buf[at] - '0');
  return parent;
}

}  // namespace

// Where a parent cannot be followed it says yes, and the stop handler looks afterwards whether
// the stop came.
bool jobControlReaches() {
  pid_t group = getpgrp();
  pid_t session = getsid(0);
  pid_t parent = getppid();
  for (int depth = 0; depth < 64; ++depth) {
    if (parent <= 0 || getsid(parent) != session) return false;
    pid_t parentGroup = getpgid(parent);
    if (parentGroup != group) return parentGroup >= 0;
    parent = parentOf(parent);
    if (parent < 0) return true;
  }
  return true;
}

}  // namespace qcar
