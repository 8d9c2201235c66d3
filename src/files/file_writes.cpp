// Writing files so that no reader ever meets a half: a new file renamed into place once whole,
// appends that are all or nothing, and other programs' record locks found at once.
#include "files/file_writes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "files/file_system.h"
#include "files/line_rules.h"
#include "system/end_signals.h"
#include "system/native_errors.h"
#include "system/run_error.h"
#include "system/write_all.h"

namespace qcar {
namespace {

static_assert(sizeof(off_t) >= sizeof(std::int64_t), "file offsets must reach the append lock");

// Another qcar holds the append lock for the microseconds of one line; one that holds it this
// long has hung.
constexpr auto kAppendLockPatience = std::chrono::seconds(2);

// getentropy rather than std::random_device, which asks the processor whether it has RDRAND
// first: in a virtual machine that question costs more than the system call.
unsigned uniqueNumber() {
  static unsigned counter = 0;
  unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
  unsigned random = 0;
  if (getentropy(&random, sizeof random) == 0) return random ^ seed;
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<unsigned>(now) ^ seed;
}

constexpr std::string_view kTemporaryStart = ".qcar-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryDigits = 8;

// ".qcar-THETAG.TXT-3f9a0c12.tmp": hidden from listings and wildcards, plainly qcar's and
// unfinished, and the real name in no letter case, so that no reader takes it for the file.
std::string temporaryBeside(const std::string& path) {
  std::string folder = folderPart(path);
  std::string base = namePart(path);
  char number[kTemporaryDigits + 1];
  std::snprintf(number, sizeof number, "%08x", uniqueNumber());
  // Short enough for any file system's longest name, whatever the name it stands for.
  return folder + std::string(kTemporaryStart) + base.substr(0, 200) + "-" + number +
         std::string(kTemporaryEnd);
}

// Whether a name is one that temporaryBeside makes.
bool isTemporaryName(std::string_view name) {
  constexpr std::size_t kTail = 1 + kTemporaryDigits + kTemporaryEnd.size();  // "-3f9a0c12.tmp"
  if (name.size() <= kTemporaryStart.size() + kTail || !name.starts_with(kTemporaryStart) ||
      !name.ends_with(kTemporaryEnd))
    return false;
  std::string_view tail = name.substr(name.size() - kTail);
  if (tail[0] != '-') return false;
  for (char c : tail.substr(1, kTemporaryDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

int unlinkUninterrupted(const std::string& path) {
  return uninterrupted([&] { return fileSystem().unlink(path.c_str()); });
}

// A temporary is left behind only by a writer killed before it could finish or drop it
// (SIGKILL, a crash), and nothing will ever put it in place. Its writer holds a lock on it
// from the moment it is made until it is closed, so a lock that can be taken says that the
// writer is gone, even when the writer was another qcar of another user. The lock is taken a
// moment after the file is made and let go a moment before it is renamed, and the file's time
// is its last write's: a file untouched for this long cannot be in either of those moments.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);

// Removes the temporaries in this folder whose writers are gone; fails at nothing.
void sweepStaleTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  auto now = std::chrono::system_clock::now();
  FileSystem& fs = fileSystem();
  while (dirent* entry = readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    std::string path = folder + entry->d_name;
    int fd = uninterrupted([&] {
      return fs.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    });
    if (fd < 0) continue;  // a link, or not ours to read
    struct stat st;
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 now - std::chrono::system_clock::from_time_t(st.st_mtime) >
                     kStaleTemporaryAge &&
                 fs.flock(fd, LOCK_EX | LOCK_NB) == 0;  // no lock to go by: never stale
    if (stale) unlinkUninterrupted(path);
    fs.close(fd);
  }
  closedir(dir);
}

int truncateUninterrupted(int fd, off_t length) {
  return uninterrupted([&] { return fileSystem().truncate(fd, length); });
}

struct flock appendLockRange(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(kAppendLockByte);
  range.l_len = 1;
  return range;
}

// Appenders hold the append lock while they cut an end mark, look at the last line end and
// write, so that two of them never cut or join each other's lines. Another program's record
// lock must be a conflict at once, and another qcar's a short wait: qcar locks one byte that
// nobody else takes (kAppendLockByte), so F_GETLK tells the two apart by the lock in the way.
// One that is exactly that byte is another qcar's, waited for; any other (a record of the
// data, or the whole file, which covers that byte too) is another program's: error 70. These
// are classic fcntl locks, not Linux's open-file-description ones, so that the same works
// wherever POSIX does: only this process's one descriptor of the file takes part, so their
// habit of going away with any close of the file does not bite. They serialise separate
// processes only, which is all that runs qcar.
class AppendLock {
 public:
  explicit AppendLock(int fd) : fd_(fd) {
    FileSystem& fs = fileSystem();
    auto deadline = fs.now() + kAppendLockPatience;
    for (;;) {
      struct flock lock = appendLockRange(F_WRLCK);
      if (fs.recordLock(fd_, F_SETLK, &lock) == 0) break;
      if (errno == EINTR) continue;
      if (errno != EACCES && errno != EAGAIN) return;  // no record locks here: none to honour
      struct flock holder = appendLockRange(F_WRLCK);
      bool anotherQcar =
          fs.recordLock(fd_, F_GETLK, &holder) == 0 &&
          (holder.l_type == F_UNLCK ||  // gone since: try again
           (holder.l_start == static_cast<off_t>(kAppendLockByte) && holder.l_len == 1));
      if (!anotherQcar || fs.now() >= deadline) raiseRunError(70);
      fs.pause(std::chrono::milliseconds(1));
    }
    held_ = true;
    if (foreignRecordLock(fd_)) {
      unlock();
      raiseRunError(70);
    }
  }
  ~AppendLock() {
    if (held_) unlock();
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  void unlock() {
    struct flock lock = appendLockRange(F_UNLCK);
    fileSystem().recordLock(fd_, F_SETLK, &lock);
    held_ = false;
  }
  int fd_;
  bool held_ = false;
};

// A file read shorter than it measured: another program cut it meanwhile.
struct CutMeanwhile {};

// Whether the last of these bytes that readers do not drop leaves a line open: each byte is
// taken by the line rules on its own, since only whether they drop it or end a line there
// matters. Nothing when they drop every byte.
std::optional<bool> lineOpenAfter(const char* bytes, std::size_t size) {
  for (std::size_t i = size; i > 0; --i) {
    LineScanState alone;
    switch (stepLine(static_cast<unsigned char>(bytes[i - 1]), alone)) {
      case LineByte::Dropped:
        continue;
      case LineByte::LineEnd:
        return false;
      case LineByte::Text:
      case LineByte::DataEnd:  // an end mark too far back to be cut, taken as text
        return true;
    }
  }
  return std::nullopt;
}

// Whether the data before start ends inside a line. Data of no bytes, or of dropped bytes
// alone, holds no line.
bool endsInsideALine(int fd, off_t start, const char* tail, off_t tailStart) {
  if (std::optional<bool> open = lineOpenAfter(tail, static_cast<std::size_t>(start - tailStart)))
    return *open;
  char chunk[4096];
  for (off_t at = tailStart; at > 0;) {
    off_t from = at > static_cast<off_t>(sizeof chunk) ? at - static_cast<off_t>(sizeof chunk) : 0;
    ssize_t got = readWholly(fd, chunk, static_cast<std::size_t>(at - from), from);
    if (got < 0) raiseNative(errno, NativeCause::Read);
    if (got != at - from) throw CutMeanwhile{};
    if (std::optional<bool> open = lineOpenAfter(chunk, static_cast<std::size_t>(got)))
      return *open;
    at = from;
  }
  return false;
}

// Appends under the append lock; throws CutMeanwhile when the file reads shorter than it
// measured.
bool appendLocked(int fd, std::string_view data, std::string_view lineEnd,
                  const AppendCheck& check) {
  struct stat st;
  if (fstat(fd, &st) != 0) raiseNative(errno, NativeCause::Write);
  if (!S_ISREG(st.st_mode)) {  // a device: no end to find or cut back
    if (check && !check(fd, 0)) return false;
    if (int err = writeWholly(fd, data)) raiseNative(err, NativeCause::Write);
    return true;
  }
  // Bytes after an end mark were never data; left in place they would surface as a line.
  off_t tailStart = st.st_size > static_cast<off_t>(kEndMarkWindow)
                        ? st.st_size - static_cast<off_t>(kEndMarkWindow)
                        : 0;
  char tail[kEndMarkWindow];
  ssize_t got = readWholly(fd, tail, static_cast<std::size_t>(st.st_size - tailStart), tailStart);
  if (got < 0) raiseNative(errno, NativeCause::Read);
  if (got != st.st_size - tailStart) throw CutMeanwhile{};
  std::size_t mark = endMarkIn(std::string_view(tail, static_cast<std::size_t>(got)));
  off_t start = mark == std::string_view::npos ? st.st_size : tailStart + static_cast<off_t>(mark);
  if (check && !check(fd, start)) return false;

  // A new line never joins the old last line.
  std::string bytes;
  if (endsInsideALine(fd, start, tail, tailStart)) bytes = lineEnd;
  bytes.append(data);

  if (start < st.st_size && truncateUninterrupted(fd, start) != 0)
    raiseNative(errno, NativeCause::Write);
  // One write, so that the line arrives whole (the descriptor appends: it lands at start). A
  // full disk may take part of it: the file is cut back to where the append began.
  if (int err = writeWholly(fd, bytes)) {
    // Back to the file as it was: cut to where the append began, and the end mark cut for it
    // put back with what followed it (its room was freed by the cut). Should either fail, the
    // write's own error is still the one to report, and the data is as it was all the same.
    if (truncateUninterrupted(fd, start) == 0 && start < st.st_size)
      writeWholly(fd, std::string_view(tail + (start - tailStart),
                                       static_cast<std::size_t>(st.st_size - start)));
    raiseNative(err, NativeCause::Write);
  }
  return true;
}

}  // namespace

Replacement startReplacement(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    // A link, symbolic or hard, is replaced and what it leads to stays as it was. A file we
    // may not write is refused, as the open of a read-only file for output always was.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) raiseRunError(75);
    if (S_ISREG(st.st_mode) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
        errno != ENOENT)
      raiseNative(errno, NativeCause::Open);
    // Removed at once: a run that fails from here on leaves no file of that name, so that an
    // earlier run's is never taken for this run's.
    if (unlinkUninterrupted(path) != 0 && errno != ENOENT) raiseNative(errno, NativeCause::Open);
  } else if (errno != ENOENT) {
    raiseNative(errno, NativeCause::Open);
  }

  sweepStaleTemporaries(folderPart(path));

  Replacement replacement;
  replacement.path = path;
  holdEndSignals();
  int err = EEXIST;
  FileSystem& fs = fileSystem();
  for (int tries = 0; tries < 100 && (err == EEXIST || err == EINTR); ++tries) {
    replacement.temporary = temporaryBeside(path);
    replacement.fd = fs.open(replacement.temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (replacement.fd >= 0) {
      // Held while the file is written, so that no sweep takes it for a leftover.
      fs.flock(replacement.fd, LOCK_EX | LOCK_NB);
      return replacement;
    }
    err = errno;
  }
  releaseEndSignals();
  raiseNative(err, NativeCause::Open);
}

void finishReplacement(Replacement& replacement) {
  if (replacement.fd < 0) return;
  int err = 0;
  FileSystem& fs = fileSystem();
  if (fs.close(std::exchange(replacement.fd, -1)) != 0 && errno != EINTR) err = errno;
  // No fsync: the rename alone already shows readers no file or the whole one, and the file
  // is read moments later on the same machine (THETAG.TXT) or refilled when found empty
  // (qcar.cfg), which is all a crash of the machine itself can leave. Waiting for the disk
  // would slow every run for nothing a reader can see.
  if (err == 0 && uninterrupted([&] {
        return fs.rename(replacement.temporary.c_str(), replacement.path.c_str());
      }) != 0)
    err = errno;
  if (err != 0) unlinkUninterrupted(replacement.temporary);
  releaseEndSignals();
  if (err != 0) raiseNative(err, NativeCause::Write);
}

void dropReplacement(Replacement& replacement) {
  if (replacement.fd < 0) return;
  fileSystem().close(std::exchange(replacement.fd, -1));
  unlinkUninterrupted(replacement.temporary);
  releaseEndSignals();
}

// Any record lock of another process on the bytes before the append lock's: its data, or all
// of the file (l_len 0 runs to the end and beyond). F_GETLK never reports our own locks.
bool foreignRecordLock(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = static_cast<off_t>(kAppendLockByte);
  return fileSystem().recordLock(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void refuseRecordLocked(int fd) {
  if (foreignRecordLock(fd)) raiseRunError(70);
}

int writeWholly(int fd, std::string_view data) {
  return writeAll(fd, data, WhenFull::Stop, [](int to, const void* bytes, std::size_t size) {
    return fileSystem().write(to, bytes, size);
  });
}

bool appendWholly(int fd, std::string_view data, std::string_view lineEnd,
                  const AppendCheck& check) {
  if (data.empty()) return false;
  EndSignalHold hold;
  AppendLock lock(fd);
  // What the append must read it reads whole. A file that is shorter than it measured a moment
  // ago was cut by another program meanwhile: measured again, and read again.
  for (int tries = 0;; ++tries) {
    try {
      return appendLocked(fd, data, lineEnd, check);
    } catch (const CutMeanwhile&) {
      // A file that keeps giving less than it measures is failing to be read.
      if (tries == 3) raiseNative(EIO, NativeCause::Read);
    }
  }
}

}  // namespace qcar
