// DOS paths on POSIX: each part of the path found in its folder the way DOS would find it.
#include "files/dos_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "files/file_system.h"
#include "system/run_error.h"
#include "text/letter_case.h"

namespace qcar {
namespace {

bool sameIgnoringCase(std::string_view a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (upperCasedByte(a[i]) != upperCasedByte(b[i])) return false;
  return true;
}

bool exists(const std::string& folder, const std::string& name) {
  struct stat st;
  return fileSystem().linkStatus(pathIn(folder, name).c_str(), &st) == 0;
}

}  // namespace

std::string withoutTrailingPoints(std::string_view name) {
  std::size_t last = name.find_last_not_of('.');
  return std::string(last == std::string_view::npos ? name : name.substr(0, last + 1));
}

std::string matchEntry(const std::string& folder, const std::string& name) {
  if (exists(folder, name)) return name;
  std::vector<std::string> matches = entriesMatching(folder, name);
  return matches.empty() ? name : matches.front();
}

std::string matchEntry(const std::string& name, const std::vector<std::string>& matches) {
  // The entries in every letter case hold the name itself when it is there: no look needed.
  // A folder that could not be read gave none, and then the name as written is the answer
  // either way.
  if (matches.empty() || std::find(matches.begin(), matches.end(), name) != matches.end())
    return name;
  return matches.front();
}

std::vector<std::string> entriesMatching(const std::string& folder, std::string_view name) {
  std::vector<std::string> names, matches;
  if (fileSystem().listFolder(folder.empty() ? "." : folder.c_str(), names) != 0) return matches;
  for (const std::string& entry : names)
    if (sameIgnoringCase(name, entry.c_str())) matches.push_back(entry);
  std::sort(matches.begin(), matches.end());
  return matches;
}

std::optional<std::string> regularFileMatching(const std::string& folder, std::string_view name) {
  for (const std::string& entry : entriesMatching(folder, name)) {
    std::string path = pathIn(folder, entry);
    struct stat st;
    if (fileSystem().status(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return std::nullopt;
}

std::string nativePath(std::string_view dos) {
  struct stat asWritten;
  return nativePath(dos, asWritten);
}

std::string nativePath(std::string_view dos, struct stat& asWritten) {
  asWritten = {};
  if (dos.empty()) raiseRunError(52);
  if (dos.size() >= 2 && dos[1] == ':' &&
      ((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z')))
    raiseRunError(68);
  if (dos.find('\0') != std::string_view::npos) raiseRunError(64);
  std::string path(dos);
  for (char& c : path)
    if (c == '\\') c = '/';
  // The parts as written, with the point rule.
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < path.size();) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    at = slash + 1;
    if (part.empty()) continue;
    parts.push_back(withoutTrailingPoints(part));
  }
  const std::string root = path[0] == '/' ? "/" : "";
  std::string resolved = root;
  for (const std::string& part : parts) resolved = pathIn(resolved, part);
  if (resolved.empty()) raiseRunError(52);
  // A path that is there as written is every part's exact match: one look instead of one a part.
  struct stat st;
  if (fileSystem().linkStatus(resolved.c_str(), &st) == 0) {
    asWritten = st;
    return resolved;
  }
  resolved = root;
  for (const std::string& part : parts)
    resolved = pathIn(resolved, part == "." || part == ".." ? part : matchEntry(resolved, part));
  return resolved;
}

}  // namespace qcar
