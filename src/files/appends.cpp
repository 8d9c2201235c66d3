// Appends under qcar's append lock, with a record beside the file while each is under way.
#include "files/appends.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <optional>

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

int truncateUninterrupted(int fd, off_t length) {
  return uninterrupted([&] { return fileSystem().truncate(fd, length); });
}

// Writes all the bytes at this offset, again after a short write; gives 0 or the errno that
// stopped it.
int writeWhollyAt(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    ssize_t n = uninterrupted(
        [&] { return fileSystem().writeAt(fd, data.data(), data.size(), offset); });
    if (n <= 0) return n == 0 ? EIO : errno;
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<off_t>(n);
  }
  return 0;
}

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

// What an append under way will leave, kept beside the file while it is written: the file it
// goes to, where it writes, the bytes it writes there and those it writes over, and the bytes
// before it, by which a later append knows the file for the one this was made for.
struct AppendRecord {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  off_t start = 0;      // where the bytes go: the end mark, or the end
  off_t oldSize = 0;    // the file's length before
  off_t finalSize = 0;  // its length once the append is whole
  std::string before;   // up to kEndMarkWindow bytes before start
  std::string oldTail;  // the bytes from start to oldSize: the end mark and what followed it
  std::string written;  // the bytes written at start
};

constexpr std::string_view kRecordMagic = "qcar append record\n";
// A record is small: a line of a tagline file or one block, and two windows of a file's end.
constexpr off_t kMostRecordBytes = 1 << 20;

std::string recordBytes(const AppendRecord& r) {
  char header[160];
  std::snprintf(header, sizeof header, "%" PRIu64 " %" PRIu64 " %jd %jd %jd %zu %zu %zu\n",
                r.device, r.inode, static_cast<intmax_t>(r.start), static_cast<intmax_t>(r.oldSize),
                static_cast<intmax_t>(r.finalSize), r.before.size(), r.oldTail.size(),
                r.written.size());
  return std::string(kRecordMagic) + header + r.before + r.oldTail + r.written;
}

std::optional<AppendRecord> parseRecord(std::string_view bytes) {
  if (!bytes.starts_with(kRecordMagic)) return std::nullopt;
  bytes.remove_prefix(kRecordMagic.size());
  std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string_view::npos || lineEnd > 159) return std::nullopt;
  std::string header(bytes.substr(0, lineEnd));
  bytes.remove_prefix(lineEnd + 1);
  AppendRecord r;
  intmax_t start = 0, oldSize = 0, finalSize = 0;
  std::size_t before = 0, oldTail = 0, written = 0;
  if (std::sscanf(header.c_str(), "%" SCNu64 " %" SCNu64 " %jd %jd %jd %zu %zu %zu", &r.device,
                  &r.inode, &start, &oldSize, &finalSize, &before, &oldTail, &written) != 8 ||
      before + oldTail + written != bytes.size() || start < 0 ||
      oldSize < start || static_cast<std::size_t>(oldSize - start) != oldTail ||
      finalSize < start || finalSize > start + static_cast<intmax_t>(written))
    return std::nullopt;
  r.start = static_cast<off_t>(start);
  r.oldSize = static_cast<off_t>(oldSize);
  r.finalSize = static_cast<off_t>(finalSize);
  r.before = bytes.substr(0, before);
  r.oldTail = bytes.substr(before, oldTail);
  r.written = bytes.substr(before + oldTail);
  return r;
}

// Whether the file holds what this append leaves at some moment of it: the bytes before it as
// they were, and from its start each byte either the one it writes or the one that stood there,
// never more than both reach.
bool fileIsAsRecorded(int fd, off_t size, const AppendRecord& r) {
  off_t beforeStart = r.start - static_cast<off_t>(r.before.size());
  if (beforeStart < 0 || size < r.start ||
      size > std::max(r.oldSize, r.start + static_cast<off_t>(r.written.size())))
    return false;
  std::string bytes(static_cast<std::size_t>(size - beforeStart), '\0');
  if (readWholly(fd, bytes.data(), bytes.size(), beforeStart) !=
      static_cast<ssize_t>(bytes.size()))
    return false;
  if (std::string_view(bytes).substr(0, r.before.size()) != r.before) return false;
  for (std::size_t i = r.before.size(); i < bytes.size(); ++i) {
    std::size_t at = i - r.before.size();
    bool written = at < r.written.size() && bytes[i] == r.written[at];
    bool old = at < r.oldTail.size() && bytes[i] == r.oldTail[at];
    if (!written && !old) return false;
  }
  return true;
}

// Does the append again, whole: the same bytes at the same place, then the file cut to the
// length it ends with. Gives 0 or the errno that stopped it.
int redo(int fd, const AppendRecord& r) {
  if (int err = writeWhollyAt(fd, r.written, r.start)) return err;
  struct stat st;
  if (fileSystem().openStatus(fd, &st) != 0) return errno;
  if (st.st_size > r.finalSize && truncateUninterrupted(fd, r.finalSize) != 0) return errno;
  return 0;
}

// A record of an append to this file whose writer is gone: the append is completed when the
// file still shows it under way, and the record goes. One whose writer lives, or that cannot
// be read, is left as it is (to the sweep).
void mendFrom(const std::string& recordPath, int fd) {
  FileSystem& fs = fileSystem();
  int record = uninterrupted([&] {
    return fs.open(recordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                   0);
  });
  if (record < 0) return;
  struct stat rs, st;
  if (fs.flock(record, LOCK_EX | LOCK_NB) != 0 || fs.openStatus(record, &rs) != 0 ||
      !S_ISREG(rs.st_mode) || rs.st_size > kMostRecordBytes || fs.openStatus(fd, &st) != 0) {
    fs.close(record);
    return;
  }
  std::string bytes(static_cast<std::size_t>(rs.st_size), '\0');
  std::optional<AppendRecord> r;
  if (readWholly(record, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()))
    r = parseRecord(bytes);
  if (!r) {
    // One its writer never finished (its append never began), or none of ours: whoever wrote
    // it is gone, and nothing will ever take it up.
    uninterrupted([&] { return fs.unlink(recordPath.c_str()); });
    fs.close(record);
    return;
  }
  bool thisFile = r->device == static_cast<std::uint64_t>(st.st_dev) &&
                  r->inode == static_cast<std::uint64_t>(st.st_ino);
  // Of another file of this name, or of this one since changed by someone else: nothing to do.
  if (!thisFile || !fileIsAsRecorded(fd, st.st_size, *r) || redo(fd, *r) == 0)
    uninterrupted([&] { return fs.unlink(recordPath.c_str()); });
  fs.close(record);
}

// The record of an append about to be written, beside the file; nothing when none can be made
// (a folder that may not be written): the append goes on without one.
Temporary recordAppend(const std::string& path, const AppendRecord& r) {
  Temporary record = createTemporary(path);
  if (record.fd < 0) return record;
  if (int err = [&] {
        std::string bytes = recordBytes(r);
        while (!bytes.empty()) {
          ssize_t n = uninterrupted(
              [&] { return fileSystem().write(record.fd, bytes.data(), bytes.size()); });
          if (n <= 0) return n == 0 ? EIO : errno;
          bytes.erase(0, static_cast<std::size_t>(n));
        }
        return 0;
      }();
      err != 0) {
    fileSystem().close(record.fd);
    uninterrupted([&] { return fileSystem().unlink(record.path.c_str()); });
    record.fd = -1;
  }
  return record;
}

void dropRecord(Temporary& record) {
  if (record.fd < 0) return;
  uninterrupted([&] { return fileSystem().unlink(record.path.c_str()); });
  fileSystem().close(record.fd);
  record.fd = -1;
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
bool appendLocked(int fd, const std::string& path, std::string_view data,
                  std::string_view lineEnd, const AppendCheck& check) {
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
    err = writeWhollyAt(fd, text.substr(text.size() - 1), start + static_cast<off_t>(text.size()) - 1);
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
    if (truncateUninterrupted(fd, st.st_size) == 0 &&
        writeWhollyAt(fd, r.oldTail, start) == 0)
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

bool appendWholly(int fd, const std::string& path, std::string_view data,
                  std::string_view lineEnd, const AppendCheck& check) {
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
