// Numbered files on POSIX: the file table, flock sharing, buffered line reading that starts from
// the nearest line mark (line_marks.cpp); output files put in place whole (file_writes.cpp),
// appends all or nothing (appends.cpp).
#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "files/appends.h"
#include "files/dos_path.h"
#include "files/file_opening.h"
#include "files/file_system.h"
#include "files/file_writes.h"
#include "files/line_copies.h"
#include "files/line_marks.h"
#include "files/line_scan.h"
#include "files/page_buffer.h"
#include "system/native_errors.h"
#include "system/run_error.h"
#include "text/charset.h"

namespace qcar {
namespace {

constexpr int kMaxFiles = 255;
// Reads go through a small buffer, and a large file's through a large one: each new page of a
// buffer costs a fault, more than the reads a small buffer adds to a file of a few megabytes.
constexpr std::size_t kReadBuffer = 32 * 1024;
constexpr std::size_t kLargeReadBuffer = 256 * 1024;
constexpr off_t kLargeFile = 2 * 1024 * 1024;
constexpr std::size_t kWriteBuffer = 64 * 1024;

struct OpenFile {
  int fd = -1;  // -1 for random access to a name whose link leads nowhere: length 0
  FileMode mode = FileMode::Input;
  dev_t device = 0;
  ino_t inode = 0;
  // What its open found, under the lock: the length and version of a file that nothing is
  // written to through this open, as long as it is open.
  struct stat opened {};
  // Reading.
  PageBuffer buffer;
  std::size_t bufferSize = 0;
  std::size_t pos = 0;
  std::size_t end = 0;
  off_t bufferOffset = 0;  // where buffer[0] stands in the file
  bool exhausted = false;
  bool untouched = true;   // nothing read yet: the reading position is the file's start
  LineScanState scan;
  // Writing.
  std::string pending;
  Replacement replacement;  // output: the new file, put in place when closed
  std::string path;         // append: where the file is, for the record of an append
  bool failed = false;      // output: a write failed, so the new file is never put in place
};

std::array<std::unique_ptr<OpenFile>, kMaxFiles + 1> table;

// The paths held to the files checked there (holdPath).
std::vector<std::pair<std::string, FileIdentity>> heldPaths;

std::optional<FileIdentity> heldIdentity(const std::string& path) {
  for (const auto& [held, identity] : heldPaths)
    if (held == path) return identity;
  return std::nullopt;
}

OpenFile& fileFor(int number) {
  if (number < 1 || number > kMaxFiles) raiseRunError(52);
  if (!table[number]) raiseRunError(52);
  return *table[number];
}

// A number to open a file under: 1 to 255 (else 52) and not open yet (else 55). Checked before
// any work on the path, whose own errors come after these.
void checkFreeNumber(int number) {
  if (number < 1 || number > kMaxFiles) raiseRunError(52);
  if (table[number]) raiseRunError(55);
}

// Why an input open found nothing: the file or a folder on its way.
int missingCode(const std::string& path) {
  if (folderPart(path).empty()) return 53;
  struct stat st;
  if (fileSystem().status(folderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 76;
  return 53;
}

bool openHere(dev_t device, ino_t inode) {
  for (const auto& f : table)
    if (f && f->fd >= 0 && f->device == device && f->inode == inode) return true;
  return false;
}

void flush(OpenFile& f) {
  if (f.pending.empty()) return;
  std::string data;
  data.swap(f.pending);
  if (int err = writeWholly(f.fd, data)) {
    f.failed = true;
    raiseNative(err, NativeCause::Write);
  }
}

void write(OpenFile& f, std::string_view data) {
  if (f.mode != FileMode::Output && f.mode != FileMode::Append) raiseRunError(54);
  if (f.mode == FileMode::Append) {
    appendWholly(f.fd, f.path, data);
  } else {
    f.pending.append(data);
    if (f.pending.size() >= kWriteBuffer) flush(f);
  }
}

OpenFile& reader(int number) {
  OpenFile& f = fileFor(number);
  if (f.mode != FileMode::Input) raiseRunError(54);
  return f;
}

bool refill(OpenFile& f) {
  if (f.scan.ended) return false;
  if (f.pos < f.end) return true;
  if (f.exhausted) return false;
  for (;;) {
    ssize_t n = fileSystem().read(f.fd, f.buffer.get(), f.bufferSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseNative(errno, NativeCause::Read);
    }
    f.bufferOffset += static_cast<off_t>(f.end);
    f.pos = 0;
    f.end = static_cast<std::size_t>(n);
    f.untouched = false;
    if (n == 0) f.exhausted = true;
    return n > 0;
  }
}

// Moves a file that has not been read yet to the last mark at or before this line; gives the
// number of lines that lie before the new reading position.
std::uint64_t jumpToMark(OpenFile& f, std::uint64_t line) {
  if (!f.untouched) return 0;
  std::optional<LineMark> mark = lineMarkBefore(f.fd, line);
  if (!mark) return 0;
  // From the start of the mark's page, so that the reads keep to the pages of the page cache.
  off_t page = mark->offset - mark->offset % static_cast<off_t>(kPage);
  if (fileSystem().seek(f.fd, page, SEEK_SET) != page) return 0;
  f.bufferOffset = page;
  f.pos = f.end = 0;
  f.untouched = false;
  f.scan = mark->state;
  auto before = static_cast<std::size_t>(mark->offset - page);
  if (before > 0 && refill(f)) f.pos = std::min(before, f.end);
  return mark->line;
}

// Reads past what the rules drop before the next line (NULs, the LF of a CR LF); true when a
// line is left to read.
bool settle(OpenFile& f) {
  while (refill(f)) {
    LineScanState next = f.scan;
    switch (stepLine(f.buffer[f.pos], next)) {
      case LineByte::Text:
      case LineByte::LineEnd:
        return true;  // the byte stays for readLine
      case LineByte::Dropped:
        ++f.pos;
        break;
      case LineByte::DataEnd:
        break;
    }
    f.scan = next;
  }
  return false;
}

}  // namespace

int freeFileNumber() {
  for (int n = 1; n <= kMaxFiles; ++n)
    if (!table[n]) return n;
  raiseRunError(67);
}

void openFile(std::string_view dosPath, int number, FileMode mode, FileAccess access,
              FileSharing sharing) {
  checkFreeNumber(number);
  openNativeFile(nativePath(dosPath), number, mode, access, sharing);
}

void openNativeFile(std::string_view nativeName, int number, FileMode mode, FileAccess access,
                    FileSharing sharing) {
  checkFreeNumber(number);
  if (nativeName.empty()) raiseRunError(52);
  if (nativeName.find('\0') != std::string_view::npos) raiseRunError(64);
  std::string path(nativeName);
  auto f = std::make_unique<OpenFile>();
  f->mode = mode;
  if (mode == FileMode::Output) {
    // A new file beside the old one, put in place whole when it is closed. Nobody else knows
    // its name, so there is nothing to share or lock.
    f->replacement = startReplacement(path);
    f->fd = f->replacement.fd;
    table[number] = std::move(f);
    return;
  }

  int fd = -1;
  std::optional<FileIdentity> held =
      mode == FileMode::Append ? std::nullopt : heldIdentity(path);
  if (held) {
    // Only the file that was checked at this path: a link or another file there is none.
    fd = openExisting(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP || errno == EMLINK)) raiseRunError(53);
    if (fd < 0) raiseNative(errno, NativeCause::OpenInput);
  } else if (mode == FileMode::Input) {
    fd = openExisting(path, O_RDONLY);
    if (fd < 0 && errno == ENOENT) raiseRunError(missingCode(path));
    if (fd < 0) raiseNative(errno, NativeCause::OpenInput);
  } else {
    // Appends write at the end they find under the append lock, never by O_APPEND.
    int openFlags = mode == FileMode::Append      ? O_RDWR
                    : access == FileAccess::Read  ? O_RDONLY
                    : access == FileAccess::Write ? O_WRONLY
                                                  : O_RDWR;
    fd = openOrCreate(path, kOpenFlags | openFlags);
    int err = errno;
    // Random access only ever measures a file or makes sure it exists, so one that may not be
    // written (a shared, read-only tagline collection) is opened to be read instead. When
    // that fails too, the refusal is what to report: a missing file in a folder that may not
    // be written is refused access, not a missing folder.
    if (fd < 0 && mode == FileMode::RandomAccess && (err == EACCES || err == EROFS || err == EPERM))
      fd = openExisting(path, O_RDONLY);
    if (fd < 0 && err == EEXIST && mode == FileMode::RandomAccess) {
      // A link that leads nowhere: nothing to measure, and nothing is created through it.
      table[number] = std::move(f);
      return;
    }
    // EEXIST: a link that leads nowhere is no file to append to, and none is made through it.
    if (fd < 0) raiseNative(err == EEXIST ? EACCES : err, NativeCause::Open);
  }
  OpenedFile opened(fd);
  // Locked first, so that the status below is the one that holds while the lock does. Only
  // a lock refused needs to know which file this is: our own earlier open of it already holds
  // the lock against everyone else.
  bool locked = tryLock(fd, sharing != FileSharing::Shared);
  // Taglines are read from regular files: a pipe or a device might never end. Appends may go
  // to a device as well.
  struct stat st = statusOfOpened(fd, mode == FileMode::Append);
  if (held && *held != identityOf(st)) raiseRunError(53);
  if (!locked && !openHere(st.st_dev, st.st_ino)) raiseRunError(70);
  // Another program's record lock on a file to be appended to is a conflict at once too.
  if (mode == FileMode::Append) refuseRecordLocked(fd);
  blockingAgain(fd, st);

  f->fd = opened.release();
  f->path = path;
  f->device = st.st_dev;
  f->inode = st.st_ino;
  f->opened = st;
  if (mode == FileMode::Input) {
    f->bufferSize = st.st_size > kLargeFile ? kLargeReadBuffer : kReadBuffer;
    f->buffer = pageBuffer(f->bufferSize);
  }
  table[number] = std::move(f);
}

void closeFile(int number) {
  if (number < 1 || number > kMaxFiles || !table[number]) return;
  std::unique_ptr<OpenFile> f = std::move(table[number]);
  if (f->mode == FileMode::Output) {
    try {
      if (!f->failed) flush(*f);
    } catch (const RunError&) {
      dropReplacement(f->replacement);
      throw;
    }
    // A file that missed a write is never put in place.
    if (f->failed)
      dropReplacement(f->replacement);
    else
      finishReplacement(f->replacement);
    return;
  }
  if (f->fd >= 0 && fileSystem().close(f->fd) != 0 && errno != EINTR)
    raiseNative(errno, NativeCause::Write);
}

void closeAllFiles() {
  for (int n = 1; n <= kMaxFiles; ++n) closeFile(n);
}

void removeFile(const std::string& path) {
  if (unlinkUninterrupted(path) != 0 && errno != ENOENT) raiseNative(errno, NativeCause::Open);
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat st;
  if (fileSystem().status(path.c_str(), &st) != 0) return std::nullopt;
  return identityOf(st);
}

void removeIfStill(const std::string& path, FileIdentity identity) {
  struct stat st;
  if (fileSystem().linkStatus(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (identityOf(st) != identity) return;
  unlinkUninterrupted(path);
}

void holdPath(const std::string& path, FileIdentity identity) {
  std::erase_if(heldPaths, [&](const auto& held) { return held.first == path; });
  heldPaths.emplace_back(path, identity);
}

void abandonAllFiles() {
  heldPaths.clear();
  for (auto& f : table) {
    if (!f) continue;
    if (f->mode == FileMode::Output)
      dropReplacement(f->replacement);
    else if (f->fd >= 0)
      fileSystem().close(f->fd);
    f.reset();
  }
}

std::string readLine(int number) {
  OpenFile& f = reader(number);
  if (!settle(f)) raiseRunError(62);
  std::string line;
  while (refill(f)) {
    const unsigned char* p = f.buffer.get();
    while (f.pos < f.end) {
      unsigned char b = p[f.pos];
      switch (stepLine(b, f.scan)) {
        case LineByte::Text:
          if (line.size() == kMaxLineLength) raiseRunError(14);
          line.push_back(static_cast<char>(b));
          ++f.pos;
          break;
        case LineByte::Dropped:
          ++f.pos;
          break;
        case LineByte::LineEnd:
          ++f.pos;
          return line;
        case LineByte::DataEnd:
          f.scan.lineOpen = false;
          return line;
      }
    }
  }
  f.scan.lineOpen = false;
  return line;
}

bool atEndOfFile(int number) {
  OpenFile& f = fileFor(number);
  if (f.mode != FileMode::Input) raiseRunError(54);
  return !settle(f);
}

void skipLines(int number, std::uint64_t count) {
  OpenFile& f = reader(number);
  std::uint64_t ends = jumpToMark(f, count);
  f.scan.lineOpen = false;
  while (ends < count) {
    if (!refill(f)) {
      // The last line needs no end; past it there is nothing to read.
      if (f.scan.lineOpen && ends + 1 == count) {
        f.scan.lineOpen = false;
        return;
      }
      raiseRunError(62);
    }
    f.pos += scanLineEnds(f.buffer.get() + f.pos, f.end - f.pos, f.scan, count, ends);
  }
}

std::uint64_t countLines(int number) {
  OpenFile& f = reader(number);
  LineMarker marker = f.untouched ? LineMarker(f.opened) : LineMarker();
  std::uint64_t ends = 0;
  f.scan.lineOpen = false;
  while (refill(f)) {
    // The next multiple of kLinesPerMark, however many buffers the lines up to it fill.
    std::uint64_t limit =
        marker.marking() ? (ends / kLinesPerMark + 1) * kLinesPerMark : UINT64_MAX;
    f.pos += scanLineEnds(f.buffer.get() + f.pos, f.end - f.pos, f.scan, limit, ends);
    if (marker.marking() && ends == limit)
      marker.mark(ends, f.bufferOffset + static_cast<off_t>(f.pos), f.scan);
  }
  if (f.scan.lineOpen) ++ends;
  f.scan.lineOpen = false;
  marker.keep();
  return ends;
}

void rewindFile(int number) {
  OpenFile& f = reader(number);
  if (fileSystem().seek(f.fd, 0, SEEK_SET) != 0) raiseNative(errno, NativeCause::Read);
  f.pos = f.end = 0;
  f.bufferOffset = 0;
  f.exhausted = false;
  f.untouched = true;
  f.scan = {};
}

std::optional<std::int64_t> lengthAsWritten(std::string_view dosPath) {
  struct stat st;
  nativePath(dosPath, st);
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_size;
}

std::int64_t fileLength(int number) {
  OpenFile& f = fileFor(number);
  if (f.fd < 0) return 0;
  // Nothing is written through these: the length is the one their open found.
  if (f.mode == FileMode::Input || f.mode == FileMode::RandomAccess) return f.opened.st_size;
  flush(f);
  struct stat st;
  if (fileSystem().openStatus(f.fd, &st) != 0) raiseNative(errno, NativeCause::Read);
  return st.st_size;
}

void writeText(int number, std::string_view text) { write(fileFor(number), text); }

bool holdsLine(int number, std::string_view line) {
  OpenFile& f = fileFor(number);
  if (f.fd < 0) return false;
  flush(f);
  return fileHoldsCopy(f.fd, CopyFinder(line));
}

bool addLineOnce(int number, std::string_view line, Charset fallback) {
  OpenFile& f = fileFor(number);
  if (f.mode != FileMode::Append) raiseRunError(54);
  // Printable ASCII is the same bytes in either charset: the file's need not be known.
  bool plain = std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  const Charset own = lineCharset(line);
  Charset target = own;
  for (bool charsetKnown = plain;;) {
    std::string text = convertText(line, own, target);
    CopyFinder finder(text);
    LineCharsets seen;
    bool otherCharset = false;
    bool appended = appendWholly(f.fd, f.path, text + "\r\n", "\r\n", [&](int fd, off_t dataEnd) {
      if (fileHoldsCopy(fd, finder, dataEnd, charsetKnown ? nullptr : &seen)) return false;
      Charset fileCharset = seen.charset().value_or(fallback);
      if (charsetKnown || fileCharset == target) return true;
      otherCharset = true;
      target = fileCharset;
      return false;
    });
    if (!otherCharset) return appended;
    charsetKnown = true;
  }
}

void writeLine(int number, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  write(fileFor(number), line);
}

}  // namespace qcar
