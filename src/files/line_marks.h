// The line-mark cache. Counting a file from its start leaves a mark every so many lines: where a
// line begins, just after the line end before it, with the state of the line rules there. The
// chooser counts a file and then reads forward to the line it drew, so reading forward can start
// from the nearest mark instead of the file's start, as long as the file is still the one that
// was counted.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "files/line_rules.h"

namespace qcar {

/// Lines between two marks.
inline constexpr std::uint64_t kLinesPerMark = 16384;

/// A place where a line begins.
struct LineMark {
  std::uint64_t line;   ///< lines before this place
  off_t offset;         ///< where it is in the file
  LineScanState state;  ///< the rules' state there: whether the line end was a CR, whose LF may follow
};

/// What keys the cache: the file (device and inode) and its state (size, last change of the
/// data, last change of the inode). A file replaced, renamed over, grown, cut or written since
/// the count differs in one of them, so its marks are never used; ctime also catches a write
/// that kept the size and set the mtime back.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileVersion& o) const;
};

/// The marks a count from a file's start leaves; they replace the cache's once the count is
/// done.
class LineMarker {
 public:
  /// Marks nothing: a count that does not start at the file's start.
  LineMarker() = default;
  /// Marks the count of the regular file of this status (from its open); nothing for any other
  /// file. A file that changed since is taken for another by the cache, whose marks are then
  /// not used.
  explicit LineMarker(const struct stat& status);
  /// Whether this count leaves marks.
  bool marking() const { return marking_; }
  /// A mark at this place, where lines lines lie before it.
  void mark(std::uint64_t lines, off_t offset, LineScanState state);
  /// The count is done: its marks are the cache's, in place of any file's before.
  void keep();

 private:
  bool marking_ = false;
  FileVersion version_;
  std::vector<LineMark> marks_;
};

/// The last mark at or before this line, when the cache holds the marks of the file open on fd
/// as it is now.
std::optional<LineMark> lineMarkBefore(int fd, std::uint64_t line);

}  // namespace qcar
