// Records of appends under way: written beside the file before an append, gone after it, and
// read by the next append to the file when a kill left one behind.
#include "files/append_records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "files/file_system.h"

namespace qcar {
namespace {

// A record is small: a line of a tagline file or one block, and two windows of a file's end.
constexpr off_t kMostRecordBytes = 1 << 20;

std::string recordBytes(const AppendRecord& r) {
  char header[160];
  std::snprintf(header, sizeof header, "%" PRIu64 " %" PRIu64 " %jd %jd %jd %zu %zu %zu\n",
                r.device, r.inode, static_cast<intmax_t>(r.start), static_cast<intmax_t>(r.oldSize),
                static_cast<intmax_t>(r.finalSize), r.before.size(), r.oldTail.size(),
                r.written.size());
  return std::string(kAppendRecordStart) + header + r.before + r.oldTail + r.written;
}

std::optional<AppendRecord> parseRecord(std::string_view bytes) {
  if (!bytes.starts_with(kAppendRecordStart)) return std::nullopt;
  bytes.remove_prefix(kAppendRecordStart.size());
  std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string_view::npos || lineEnd > 159) return std::nullopt;
  std::string header(bytes.substr(0, lineEnd));
  bytes.remove_prefix(lineEnd + 1);
  AppendRecord r;
  intmax_t start = 0, oldSize = 0, finalSize = 0;
  std::size_t before = 0, oldTail = 0, written = 0;
  if (std::sscanf(header.c_str(), "%" SCNu64 " %" SCNu64 " %jd %jd %jd %zu %zu %zu", &r.device,
                  &r.inode, &start, &oldSize, &finalSize, &before, &oldTail, &written) != 8 ||
      before + oldTail + written != bytes.size() || start < 0 || oldSize < start ||
      static_cast<std::size_t>(oldSize - start) != oldTail || finalSize < start ||
      finalSize > start + static_cast<intmax_t>(written))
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
  if (readWholly(fd, bytes.data(), bytes.size(), beforeStart) != static_cast<ssize_t>(bytes.size()))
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

}  // namespace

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
    unlinkUninterrupted(recordPath);
    fs.close(record);
    return;
  }
  bool thisFile = r->device == static_cast<std::uint64_t>(st.st_dev) &&
                  r->inode == static_cast<std::uint64_t>(st.st_ino);
  // Of another file of this name, or of this one since changed by someone else: nothing to do.
  if (!thisFile || !fileIsAsRecorded(fd, st.st_size, *r) || redo(fd, *r) == 0)
    unlinkUninterrupted(recordPath);
  fs.close(record);
}

Temporary recordAppend(const std::string& path, const AppendRecord& r) {
  Temporary record = createTemporary(path);
  if (record.fd >= 0 && writeWholly(record.fd, recordBytes(r)) != 0) {
    fileSystem().close(record.fd);
    unlinkUninterrupted(record.path);
    record.fd = -1;
  }
  return record;
}

void dropRecord(Temporary& record) {
  if (record.fd < 0) return;
  unlinkUninterrupted(record.path);
  fileSystem().close(record.fd);
  record.fd = -1;
}

}  // namespace qcar
