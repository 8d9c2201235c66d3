// DOS paths on POSIX: each part of the path found in its folder the way DOS would find it.
#include "files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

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

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool exists(const std::string& folder, const std::string& name) {
  struct stat st;
  return lstat(joinPath(folder, name).c_str(), &st) == 0;
}

}  // namespace

std::string matchEntry(const std::string& folder, const std::string& name) {
  if (exists(folder, name)) return name;
  std::vector<std::string> matches = entriesMatching(folder, name);
  return matches.empty() ? name : matches.front();
}

std::string matchEntry(const std::string& folder, const std::string& name,
                       const std::vector<std::string>& matches) {
  if (exists(folder, name)) return name;
  return matches.empty() ? name : matches.front();
}

std::vector<std::string> entriesMatching(const std::string& folder, std::string_view name) {
  std::vector<std::string> matches;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return matches;
  while (dirent* entry = readdir(dir))
    if (sameIgnoringCase(name, entry->d_name)) matches.push_back(entry->d_name);
  closedir(dir);
  std::sort(matches.begin(), matches.end());
  return matches;
}

std::string nativePath(std::string_view dos) {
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
    if (part != "." && part != "..") {
      std::size_t last = part.find_last_not_of('.');
      if (last != std::string::npos) part.erase(last + 1);
    }
    parts.push_back(std::move(part));
  }
  const std::string root = path[0] == '/' ? "/" : "";
  std::string resolved = root;
  for (const std::string& part : parts) resolved = joinPath(resolved, part);
  if (resolved.empty()) raiseRunError(52);
  // A path that is there as written is every part's exact match: one look instead of one a part.
  struct stat st;
  if (lstat(resolved.c_str(), &st) == 0) return resolved;
  resolved = root;
  for (const std::string& part : parts)
    resolved = joinPath(resolved, part == "." || part == ".." ? part : matchEntry(resolved, part));
  return resolved;
}

}  // namespace qcar
