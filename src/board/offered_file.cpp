// Tagline files a caller may name: only what lies in the sysop's tagline folder, by name alone,
// and only the very file that was checked there.
#include "board/offered_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "files/dos_path.h"
#include "files/file_opening.h"
#include "files/file_system.h"
#include "files/files.h"

namespace qcar {
namespace {

// A name that can only stand for a file of the folder itself: no separator, no drive, no NUL,
// and not ".", ".." or another run of points, which name folders (or nothing, once the DOS
// rules drop the trailing points).
bool plainName(std::string_view name) {
  if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  return name.find_first_not_of('.') != std::string_view::npos;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  FileSystem& fs = fileSystem();
  return fs.status(a.c_str(), &sa) == 0 && fs.status(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// How many links in the folder a name may lead through to its file.
constexpr int kMostLinks = 8;

// The entry of the folder (open on folder, at realFolder) that this entry is, its links
// followed while they stay in the folder, with the identity of the regular file it is; nothing
// for anything else. Each look is an open of an entry of the folder that follows no link, so
// what it finds is the folder's own, whatever is swapped meanwhile.
std::optional<std::pair<std::string, FileIdentity>> regularEntry(int folder,
                                                                 const std::string& realFolder,
                                                                 std::string entry) {
  FileSystem& fs = fileSystem();
  for (int links = 0; links <= kMostLinks; ++links) {
    OpenedFile file(uninterrupted([&] {
      return fs.openAt(folder, entry.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    }));
    if (file.fd() >= 0) {
      struct stat st;
      if (fs.openStatus(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
      return std::make_pair(entry, identityOf(st));
    }
    if (errno != ELOOP && errno != EMLINK) return std::nullopt;  // EMLINK: BSD's word for it
    // A link: where it leads, which must be a file of the folder too.
    std::string resolved;
    if (fs.realPath(pathIn(realFolder, entry).c_str(), resolved) != 0 ||
        folderOf(resolved) != realFolder)
      return std::nullopt;
    entry = namePart(resolved);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> offeredTagFile(std::string_view configuredTagFile,
                                          std::string_view answer) {
  if (!plainName(answer)) return std::nullopt;
  // The folder part as the configuration writes it, so that the new path is found the same way.
  std::size_t separator = configuredTagFile.find_last_of("/\\");
  if (separator == std::string_view::npos) return std::nullopt;
  std::string dosFolder(configuredTagFile.substr(0, separator + 1));
  std::string folder = nativePath(dosFolder);
  if (sameFile(folder, ".")) return std::nullopt;

  std::string realFolder;
  if (fileSystem().realPath(folder.c_str(), realFolder) != 0) return std::nullopt;
  OpenedFile opened(uninterrupted([&] {
    return fileSystem().open(realFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0);
  }));
  if (opened.fd() < 0) return std::nullopt;
  auto found =
      regularEntry(opened.fd(), realFolder, matchEntry(folder, withoutTrailingPoints(answer)));
  if (!found) return std::nullopt;
  // Every later open of it, by the lister and by the random choice, finds this file or none.
  std::string offered = dosFolder + found->first;
  holdPath(nativePath(offered), found->second);
  return offered;
}

}  // namespace qcar
