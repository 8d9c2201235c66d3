// Appends under qcar's append lock, with a record beside the file while each is under way
// (append_records.h).
#include "files/appends.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "files/append_records.h"
#include "files/file_system.h"
#include "files/line_rules.h"
#include "files/temporaries.h"
#include "system/end_signals.h"
#include "system/native_errors.h"
#include "system/run_error.h"

namespace qcar {
namespace {

static_assert(sizeof(off_t) >= sizeof(std::int64_t), "file offsets must reach the append lock");

// Another qcar holds the append lock for the microseconds of one line; one that holds it this
// long has hung.
constexpr auto kAppendLockPatience = std::chrono::seconds(2);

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

// The folder claimed, every record of a killed append to this file dealt with first: the
// caller holds the append lock.
FolderClaim claimMending(int fd, const std::string& path) {
  const std::string name = namePart(path);
  return FolderClaim(folderPart(path), [&](const std::string& entry) {
    if (isTemporaryOf(namePart(entry), name)) mendFrom(entry, fd);
  });
}

// Appends under the append lock; throws CutMeanwhile when the file reads shorter than it
// measured.
bool appendLocked(int fd, const std::string& path, std::string_view data, std::string_view lineEnd,
                  const AppendCheck& check) {
  struct stat st;
  if (fileSystem().openStatus(fd, &st) != 0) raiseNative(errno, NativeCause::Write);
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

  AppendRecord r;
  r.device = static_cast<std::uint64_t>(st.st_dev);
  r.inode = static_cast<std::uint64_t>(st.st_ino);
  r.start = start;
  r.oldSize = st.st_size;
  r.before.assign(tail, static_cast<std::size_t>(start - tailStart));
  r.oldTail.assign(tail + (start - tailStart), static_cast<std::size_t>(st.st_size - start));
  // A new line never joins the old last line.
  if (endsInsideALine(fd, start, tail, tailStart)) r.written = lineEnd;
  r.written.append(data);
  r.finalSize = start + static_cast<off_t>(r.written.size());
  // The new text goes over the end mark, which stays cut only once the text is there. Where
  // what followed the mark reaches past the new text, a mark after it hides the rest until the
  // file is cut back to the text's end.
  bool markAfter = r.oldTail.size() > r.written.size();
  if (markAfter) r.written.push_back(static_cast<char>(kEndMark));

  Temporary record = recordAppend(path, r);
  // A write that a kill cuts short shows readers the old text and part of the new, never what
  // followed the old mark: where the new text is the shorter, the mark after it goes in first,
  // among the bytes it hides and behind the old mark; where it is the longer, it goes in behind
  // the old mark, which its first byte then takes the place of.
  std::string_view text = r.written;
  int err = 0;
  if (markAfter) {
    err = writeWhollyAt(fd, text.substr(text.size() - 1),
                        start + static_cast<off_t>(text.size()) - 1);
    if (err == 0) err = writeWhollyAt(fd, text, start);
  } else if (!r.oldTail.empty()) {
    err = writeWhollyAt(fd, text.substr(1), start + 1);
    if (err == 0) err = writeWhollyAt(fd, text.substr(0, 1), start);
  } else {
    err = writeWhollyAt(fd, text, start);
  }
  if (err != 0) {
    // Back to the file as it was: what went past its end cut off, and the end mark and what
    // followed it put back where the new text went over them (their room is the file's
    // already). Should either fail, the write's own error is still the one to report, and the
    // record stays for the next append to complete this one.
    if (truncateUninterrupted(fd, st.st_size) == 0 && writeWhollyAt(fd, r.oldTail, start) == 0)
      dropRecord(record);
    else if (record.fd >= 0)
      fileSystem().close(record.fd);
    raiseNative(err, NativeCause::Write);
  }
  // Cut back to the text's end; should the cut fail, the mark after the text still ends the
  // data, and the next append cuts there.
  if (static_cast<off_t>(start + r.written.size()) > r.finalSize)
    truncateUninterrupted(fd, r.finalSize);
  dropRecord(record);
  return true;
}

}  // namespace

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

void completeKilledAppends(int fd, const std::string& path) {
  EndSignalHold hold;
  AppendLock lock(fd);
  struct stat st;
  if (fileSystem().openStatus(fd, &st) == 0 && S_ISREG(st.st_mode)) claimMending(fd, path);
}

bool appendWholly(int fd, const std::string& path, std::string_view data, std::string_view lineEnd,
                  const AppendCheck& check) {
  if (data.empty()) return false;
  EndSignalHold hold;
  AppendLock lock(fd);
  struct stat st;
  if (fileSystem().openStatus(fd, &st) != 0) raiseNative(errno, NativeCause::Write);
  if (!S_ISREG(st.st_mode)) {  // a device: no end to find or cut back
    if (check && !check(fd, 0)) return false;
    if (int err = writeWholly(fd, data)) raiseNative(err, NativeCause::Write);
    return true;
  }
  // Claimed before its record's name exists, and with every record of a killed append to this
  // file dealt with first.
  FolderClaim claim = claimMending(fd, path);
  // What the append must read it reads whole. A file that is shorter than it measured a moment
  // ago was cut by another program meanwhile: measured again, and read again.
  for (int tries = 0;; ++tries) {
    try {
      return appendLocked(fd, path, data, lineEnd, check);
    } catch (const CutMeanwhile&) {
      // A file that keeps giving less than it measures is failing to be read.
      if (tries == 3) raiseNative(EIO, NativeCause::Read);
    }
  }
}

}  // namespace qcar
