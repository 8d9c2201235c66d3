// The line-mark cache: one file's worth, the last file counted from its start.
#include "files/line_marks.h"

#include <sys/stat.h>

#include <utility>

#include "files/file_system.h"

namespace qcar {
namespace {

// A count gathers marks in its own LineMarker, and keep() moves them with the file's version into
// this single shared slot; lineMarkBefore answers from it only while the status of fd still gives
// that version.
struct LineMarkCache {
  FileVersion version;
  std::vector<LineMark> marks;
};

LineMarkCache lineMarkCache;

bool versionOf(const struct stat& st, FileVersion& version) {
  // Anything but a regular file gets no version, so it is neither marked nor looked up.
  if (!S_ISREG(st.st_mode)) return false;
  version = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  return true;
}

bool versionOf(int fd, FileVersion& version) {
  struct stat st;
  return fileSystem().openStatus(fd, &st) == 0 && versionOf(st, version);
}

}  // namespace

bool FileVersion::operator==(const FileVersion& o) const {
  return device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
         changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

LineMarker::LineMarker(const struct stat& status) { marking_ = versionOf(status, version_); }

void LineMarker::mark(std::uint64_t lines, off_t offset, LineScanState state) {
  marks_.push_back({lines, offset, state});
}

void LineMarker::keep() {
  // Moves the marks out, so call it once, after the last mark.
  if (marking_) lineMarkCache = {version_, std::move(marks_)};
}

std::optional<LineMark> lineMarkBefore(int fd, std::uint64_t line) {
  // With no marks, the status call is spared.
  if (lineMarkCache.marks.empty()) return std::nullopt;
  FileVersion now;
  if (!versionOf(fd, now) || !(now == lineMarkCache.version)) return std::nullopt;
  const LineMark* best = nullptr;
  for (const LineMark& mark : lineMarkCache.marks) {
    if (mark.line > line) break;
    best = &mark;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace qcar
