// Tests of writeAll: short writes, interruptions and a descriptor that takes nothing for now.
#include "system/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace qcar {
namespace {

// What each write call answers, in turn: a count of bytes taken (at most those given), or
// -errno. Past the script every write takes all it is given.
std::vector<int> script;
std::size_t call = 0;
std::string taken;

ssize_t scriptedWrite(int, const void* data, std::size_t size) {
  int answer = call < script.size() ? script[call] : static_cast<int>(size);
  ++call;
  if (answer < 0) {
    errno = -answer;
    return -1;
  }
  std::size_t n = std::min(static_cast<std::size_t>(answer), size);
  taken.append(static_cast<const char*>(data), n);
  return static_cast<ssize_t>(n);
}

TEST(WriteAll, WritesWholeOrGivesTheErrorThatStoppedIt) {
  struct Row {
    const char* name;
    WhenFull whenFull;
    std::vector<int> script;
    int result;
    std::string taken;
  };
  const Row rows[] = {
      {"one write", WhenFull::Stop, {}, 0, "abcdef"},
      {"short writes", WhenFull::Stop, {2, 1, 2}, 0, "abcdef"},
      {"interrupted", WhenFull::Stop, {-EINTR, 3, -EINTR}, 0, "abcdef"},
      {"a write that takes nothing", WhenFull::Stop, {2, 0}, EIO, "ab"},
      {"a full disk", WhenFull::Stop, {4, -ENOSPC}, ENOSPC, "abcd"},
      {"full for now, stop", WhenFull::Stop, {1, -EAGAIN}, EAGAIN, "a"},
      {"full for now, wait", WhenFull::Wait, {1, -EAGAIN, -EAGAIN, 2}, 0, "abcdef"},
      {"full for now, persevere", WhenFull::Persevere, {-EAGAIN, 5}, 0, "abcdef"},
      {"gone while waiting", WhenFull::Wait, {-EAGAIN, -EPIPE}, EPIPE, ""},
  };
  // A descriptor that poll finds writable at once, for the waits.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    script = r.script;
    call = 0;
    taken.clear();
    EXPECT_EQ(writeAll(fds[1], "abcdef", r.whenFull, scriptedWrite), r.result);
    EXPECT_EQ(taken, r.taken);
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(WriteAll, PersevereLeavesTheDescriptorBlockingAsItWas) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(writeAll(fds[1], "abc", WhenFull::Persevere), 0);
  EXPECT_EQ(fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0);
  char got[4] = {};
  EXPECT_EQ(read(fds[0], got, sizeof got), 3);
  EXPECT_STREQ(got, "abc");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace qcar
