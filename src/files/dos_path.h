// DOS paths as native ones: backslashes, a trailing point, letter case and drive letters.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qcar {

/// The native path that a DOS path names. Backslashes separate folders like slashes; a name
/// that ends in a point has no extension, so the point goes; each part is matched against its
/// folder's entries ignoring letter case, an exact match first, and a part that matches
/// nothing stays as written. An empty path raises 52, a drive letter 68, a NUL byte 64.
std::string nativePath(std::string_view dos);
/// The same, also giving what the one look at the path as written found there (its link
/// status): st_mode 0 where nothing is there as written and the parts were matched by case.
std::string nativePath(std::string_view dos, struct stat& asWritten);

/// A DOS name without the points it ends in: "TAGLINES." is the file TAGLINES, which has no
/// extension. A name of points alone (".", "..") names a folder and stays as it is.
std::string withoutTrailingPoints(std::string_view name);

/// The entry of a native folder ("" for the current one) that the DOS rules take for a name:
/// the name itself when it exists, else the first entry in byte order that differs from it only
/// in letter case, else the name as written.
std::string matchEntry(const std::string& folder, const std::string& name);
/// The same, for a name whose entries in some letter case are known already (entriesMatching):
/// the folder is not looked at again.
std::string matchEntry(const std::string& name, const std::vector<std::string>& matches);
/// Every entry of a native folder ("" for the current one) that is this name in some letter
/// case, sorted.
std::vector<std::string> entriesMatching(const std::string& folder, std::string_view name);
/// The path of the first of those entries (in that order) that is a regular file, a link
/// followed; nothing when none is.
std::optional<std::string> regularFileMatching(const std::string& folder, std::string_view name);

}  // namespace qcar
