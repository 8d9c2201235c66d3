// Temporaries: named, made, claimed and swept through the file seam.
#include "files/temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "files/file_system.h"

namespace qcar {
namespace {

constexpr std::string_view kTemporaryStart = ".qcar-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryDigits = 8;
// "-3f9a0c12.tmp"
constexpr std::size_t kTemporaryTail = 1 + kTemporaryDigits + kTemporaryEnd.size();
// Short enough for any file system's longest name, whatever the name it stands for.
constexpr std::size_t kMostNameInTemporary = 200;

// A temporary is left behind only by a writer killed before it could finish or drop it
// (SIGKILL, a crash), and nothing will ever put it in place. A writer holds its folder claim
// and its temporary's own lock, so one that can be taken says that the writer is gone; this
// age is for writers that hold neither (a folder that would not be locked, an older qcar).
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);

// A sweeper holds the folder for the moments of one sweep; a writer that finds it held waits
// this long for it, then writes unclaimed, where the age still keeps its temporary.
constexpr auto kClaimPatience = std::chrono::seconds(2);

// The name only has to differ from those of other writers at the same moment: the temporary is
// made with O_EXCL, never through a link, and a name taken is tried again with the next
// number. The moment in nanoseconds (read without a system call) and where the system put this
// process's stack tell two writers apart; no random bytes are asked of the system for it.
unsigned uniqueNumber() {
  static unsigned counter = 0;
  int here = 0;
  auto place = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here));
  auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t mixed = (now ^ (place * 0x9E3779B97F4A7C15ull)) + ++counter * 2654435761u;
  return static_cast<unsigned>(mixed ^ (mixed >> 32));
}

std::string folderPath(const std::string& folder) { return folder.empty() ? "." : folder; }

// Whether the temporary open on fd, at this folder entry, records an append to a file that
// stands among the folder's entries: the append that kill tore may still be completed from it.
bool recordsAFileHere(int fd, const std::string& entry, const std::vector<std::string>& names) {
  char start[kAppendRecordStart.size()];
  if (readWholly(fd, start, sizeof start, 0) != static_cast<ssize_t>(sizeof start) ||
      std::string_view(start, sizeof start) != kAppendRecordStart)
    return false;
  for (const std::string& name : names)
    if (isTemporaryOf(entry, name)) return true;
  return false;
}

// Removes the temporary at this entry of the folder (whose entries are names) when its writer
// is gone and it is stale, and it is no record that an append to a file there may still need;
// fails at nothing.
void sweepTemporary(const std::string& folder, const std::string& entry,
                    const std::vector<std::string>& names) {
  FileSystem& fs = fileSystem();
  std::string path = pathIn(folder, entry);
  int fd = uninterrupted([&] {
    return fs.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  });
  if (fd < 0) return;  // a link, or not ours to read
  struct stat st;
  bool stale =
      fs.openStatus(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      fs.wallClock() - std::chrono::system_clock::from_time_t(st.st_mtime) > kStaleTemporaryAge &&
      fs.flock(fd, LOCK_EX | LOCK_NB) == 0 &&  // no lock to go by: never stale
      !recordsAFileHere(fd, entry, names);
  if (stale) unlinkUninterrupted(path);
  fs.close(fd);
}

// Takes a flock without waiting for ever: again after a pause while another holds it, up to
// kClaimPatience.
bool lockPatiently(int fd, int operation) {
  FileSystem& fs = fileSystem();
  auto deadline = fs.now() + kClaimPatience;
  for (;;) {
    if (fs.flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || fs.now() >= deadline) return false;
    fs.pause(std::chrono::milliseconds(1));
  }
}

}  // namespace

std::string temporaryBeside(const std::string& path) {
  char number[kTemporaryDigits + 1];
  std::snprintf(number, sizeof number, "%08x", uniqueNumber());
  return folderPart(path) + std::string(kTemporaryStart) +
         namePart(path).substr(0, kMostNameInTemporary) + "-" + number + std::string(kTemporaryEnd);
}

bool isTemporaryName(const std::string& name) {
  std::string_view n(name);
  if (n.size() <= kTemporaryStart.size() + kTemporaryTail || !n.starts_with(kTemporaryStart) ||
      !n.ends_with(kTemporaryEnd))
    return false;
  std::string_view tail = n.substr(n.size() - kTemporaryTail);
  if (tail[0] != '-') return false;
  for (char c : tail.substr(1, kTemporaryDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool isTemporaryOf(const std::string& entry, const std::string& name) {
  std::string_view base = std::string_view(name).substr(0, kMostNameInTemporary);
  return isTemporaryName(entry) &&
         entry.size() == kTemporaryStart.size() + base.size() + kTemporaryTail &&
         std::string_view(entry).substr(kTemporaryStart.size(), base.size()) == base;
}

FolderClaim::FolderClaim(const std::string& folder,
                         const std::function<void(const std::string& entry)>& first) {
  FileSystem& fs = fileSystem();
  std::string path = folderPath(folder);
  fd_ = uninterrupted(
      [&] { return fs.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0); });
  if (fd_ < 0) return;
  std::vector<std::string> names;
  // Read through the descriptor held for the claim: the folder is opened once.
  if (fs.listOpenFolder(fd_, names) == 0) {
    std::vector<std::string> temporaries;
    for (const std::string& name : names)
      if (isTemporaryName(name)) temporaries.push_back(name);
    if (first)
      for (const std::string& temporary : temporaries) first(pathIn(folder, temporary));
    // Alone in the folder, or not at all: then some writer is at work, and the sweep waits for
    // a later run.
    if (!temporaries.empty() && fs.flock(fd_, LOCK_EX | LOCK_NB) == 0)
      for (const std::string& temporary : temporaries) sweepTemporary(folder, temporary, names);
  }
  if (!lockPatiently(fd_, LOCK_SH)) release();
}

FolderClaim::~FolderClaim() { release(); }

FolderClaim::FolderClaim(FolderClaim&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderClaim& FolderClaim::operator=(FolderClaim&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FolderClaim::release() {
  if (fd_ >= 0) fileSystem().close(std::exchange(fd_, -1));
}

void sweepFolder(const std::string& folder) { FolderClaim(folder).release(); }

Temporary createTemporary(const std::string& beside) {
  FileSystem& fs = fileSystem();
  Temporary temporary;
  int err = EEXIST;
  for (int tries = 0; tries < 100 && (err == EEXIST || err == EINTR); ++tries) {
    temporary.path = temporaryBeside(beside);
    temporary.fd =
        fs.open(temporary.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (temporary.fd >= 0) {
      // Held while the file is there, for sweepers of qcars that take no folder claim.
      fs.flock(temporary.fd, LOCK_EX | LOCK_NB);
      return temporary;
    }
    err = errno;
  }
  errno = err;
  temporary.fd = -1;
  return temporary;
}

}  // namespace qcar
