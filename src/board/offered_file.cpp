// Tagline files a caller may name: only what lies in the sysop's tagline folder, by name alone.
#include "board/offered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "files/dos_path.h"

namespace qcar {
namespace {

// A name that can only stand for a file of the folder itself: no separator, no drive, no NUL,
// and not ".", ".." or another run of points, which name folders (or nothing, once the DOS
// rules drop the trailing points).
bool plainName(std::string_view name) {
  if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  return name.find_first_not_of('.') != std::string_view::npos;
}

std::optional<std::string> realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool readableRegularFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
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

  std::string entry = matchEntry(folder, withoutTrailingPoints(answer));
  std::optional<std::string> realFolder = realPath(folder);
  std::optional<std::string> realFile = realPath(folder + "/" + entry);
  if (!realFolder || !realFile || parentOf(*realFile) != *realFolder) return std::nullopt;
  if (!readableRegularFile(*realFile)) return std::nullopt;
  return dosFolder + entry;
}

}  // namespace qcar
