// Replacing a file whole, and filling in a missing or empty one, through the file seam.
#include "files/file_writes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "files/file_opening.h"
#include "files/file_system.h"
#include "system/end_signals.h"
#include "system/native_errors.h"
#include "system/run_error.h"

namespace qcar {
namespace {

int renameUninterrupted(const std::string& from, const std::string& to) {
  return uninterrupted([&] { return fileSystem().rename(from.c_str(), to.c_str()); });
}

// A file we may not write is refused, as the open of a read-only file for output always was.
void refuseUnwritable(const std::string& path) {
  if (fileSystem().access(path.c_str(), W_OK) != 0 && errno != ENOENT)
    raiseNative(errno, NativeCause::Open);
}

// A new temporary holding these bytes, under the folder claim; raises what stops it.
Temporary writtenTemporary(const std::string& path, std::string_view bytes) {
  Temporary temporary = createTemporary(path);
  if (temporary.fd < 0) raiseNative(errno, NativeCause::Open);
  int err = writeWholly(temporary.fd, bytes);
  if (fileSystem().close(temporary.fd) != 0 && err == 0 && errno != EINTR) err = errno;
  temporary.fd = -1;
  if (err != 0) {
    unlinkUninterrupted(temporary.path);
    raiseNative(err, NativeCause::Write);
  }
  return temporary;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the empty file open on fd has been written to since it looked so: emptying it on
// opening, as editors do, sets its time too.
bool changedSince(int fd, const struct stat& seen) {
  struct stat now;
  return fileSystem().openStatus(fd, &now) != 0 || now.st_size != 0 ||
         !sameTime(now.st_mtim, seen.st_mtim);
}

// Whether an empty file may be in the middle of being saved in place.
bool maybeBeingSaved(int fd, const struct stat& st) {
  FileSystem& fs = fileSystem();
  auto changed = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                 std::chrono::duration_cast<std::chrono::system_clock::duration>(
                     std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  return fs.wallClock() - changed < std::chrono::minutes(kSavingMinutes) ||
         fs.writersElsewhere(fd) == 1;
}

// Defaults where no file stands: a second name for the finished temporary, which no file that
// appears meanwhile ever loses its place to.
FillIn fillWhereNone(const std::string& path, std::string_view bytes) {
  FolderClaim claim(folderPart(path));
  EndSignalHold hold;
  Temporary temporary = writtenTemporary(path, bytes);
  FileSystem& fs = fileSystem();
  int linked = uninterrupted([&] { return fs.link(temporary.path.c_str(), path.c_str()); });
  int err = linked == 0 ? 0 : errno;
  if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EMLINK) {
    // A file system without second names: the defaults take the name, as one that appears in
    // this moment would be lost to them.
    if (renameUninterrupted(temporary.path, path) == 0) return FillIn::Written;
    err = errno;
  }
  unlinkUninterrupted(temporary.path);
  if (err == EEXIST) return FillIn::Found;
  if (err != 0) raiseNative(err, NativeCause::Open);
  return FillIn::Written;
}

// Defaults in place of the empty file open on fd (found at path as seen, a link or not). A
// second name keeps the empty file while the defaults take its place, and it is put back when
// anyone wrote to it in the meantime.
FillIn fillInPlaceOf(const std::string& path, const struct stat& seen, int fd,
                     const struct stat& st, std::string_view bytes) {
  FileSystem& fs = fileSystem();
  // Another run filling it in holds it: this one takes the defaults for itself.
  if (fs.flock(fd, LOCK_EX | LOCK_NB) != 0) return FillIn::Left;
  FolderClaim claim(folderPart(path));
  EndSignalHold hold;
  Temporary temporary = writtenTemporary(path, bytes);
  std::string kept;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = temporaryBeside(path);
    if (uninterrupted([&] { return fs.link(path.c_str(), name.c_str()); }) == 0) {
      kept = name;
      break;
    }
    if (errno != EEXIST) break;
  }
  auto giveUp = [&](FillIn outcome) {
    if (!kept.empty()) unlinkUninterrupted(kept);
    unlinkUninterrupted(temporary.path);
    return outcome;
  };
  // No second name to be had: without one the empty file is never taken.
  if (kept.empty()) return giveUp(FillIn::Left);
  struct stat keptSt;
  if (fs.linkStatus(kept.c_str(), &keptSt) != 0 || keptSt.st_dev != seen.st_dev ||
      keptSt.st_ino != seen.st_ino)
    return giveUp(FillIn::Found);  // another file took the name meanwhile
  if (changedSince(fd, st)) return giveUp(FillIn::Left);
  if (renameUninterrupted(temporary.path, path) != 0) {
    int err = errno;
    giveUp(FillIn::Left);
    raiseNative(err, NativeCause::Write);
  }
  if (changedSince(fd, st) || fs.writersElsewhere(fd) == 1) {
    // Written to as the defaults went in: the sysop's file goes back in its place.
    renameUninterrupted(kept, path);
    return FillIn::Left;
  }
  unlinkUninterrupted(kept);
  return FillIn::Written;
}

}  // namespace

Replacement startReplacement(const std::string& path) {
  struct stat st;
  FileSystem& fs = fileSystem();
  if (fs.linkStatus(path.c_str(), &st) == 0) {
    // A link, symbolic or hard, is replaced and what it leads to stays as it was.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) raiseRunError(75);
    if (S_ISREG(st.st_mode)) refuseUnwritable(path);
    // Removed at once: a run that fails from here on leaves no file of that name, so that an
    // earlier run's is never taken for this run's.
    if (unlinkUninterrupted(path) != 0 && errno != ENOENT) raiseNative(errno, NativeCause::Open);
  } else if (errno != ENOENT) {
    raiseNative(errno, NativeCause::Open);
  }

  Replacement replacement;
  replacement.path = path;
  replacement.claim = FolderClaim(folderPart(path));
  holdEndSignals();
  Temporary temporary = createTemporary(path);
  if (temporary.fd < 0) {
    int err = errno;
    releaseEndSignals();
    raiseNative(err, NativeCause::Open);
  }
  replacement.fd = temporary.fd;
  replacement.temporary = temporary.path;
  return replacement;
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
  if (err == 0 && renameUninterrupted(replacement.temporary, replacement.path) != 0) err = errno;
  if (err != 0) unlinkUninterrupted(replacement.temporary);
  // The temporary's name is gone: the sweep may have the folder.
  replacement.claim.release();
  releaseEndSignals();
  if (err != 0) raiseNative(err, NativeCause::Write);
}

void dropReplacement(Replacement& replacement) {
  if (replacement.fd < 0) return;
  fileSystem().close(std::exchange(replacement.fd, -1));
  unlinkUninterrupted(replacement.temporary);
  replacement.claim.release();
  releaseEndSignals();
}

FillIn fillIn(const std::string& path, std::string_view bytes) {
  FileSystem& fs = fileSystem();
  struct stat seen;
  if (fs.linkStatus(path.c_str(), &seen) != 0) {
    if (errno != ENOENT) raiseNative(errno, NativeCause::Open);
    return fillWhereNone(path, bytes);
  }
  if (!S_ISREG(seen.st_mode) && !S_ISLNK(seen.st_mode)) raiseRunError(75);
  int fd = openExisting(path, O_RDONLY);
  if (fd < 0) {
    if (errno != ENOENT || !S_ISLNK(seen.st_mode)) raiseNative(errno, NativeCause::Open);
    // A link that leads nowhere: replaced by the defaults, and nothing made where it leads.
    FolderClaim claim(folderPart(path));
    EndSignalHold hold;
    Temporary temporary = writtenTemporary(path, bytes);
    if (renameUninterrupted(temporary.path, path) != 0) {
      int err = errno;
      unlinkUninterrupted(temporary.path);
      raiseNative(err, NativeCause::Write);
    }
    return FillIn::Written;
  }
  OpenedFile opened(fd);
  struct stat st = statusOfOpened(fd, false);
  if (st.st_size != 0) return FillIn::Found;
  if (S_ISREG(seen.st_mode)) refuseUnwritable(path);
  if (maybeBeingSaved(fd, st)) return FillIn::Left;
  return fillInPlaceOf(path, seen, fd, st, bytes);
}

}  // namespace qcar
