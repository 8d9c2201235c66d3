// DOS paths as native ones: backslashes, a trailing point, letter case and drive letters.
#pragma once

#include <string>
#include <string_view>

namespace qcar {

/// The native path that a DOS path names. Backslashes separate folders like slashes; a name
/// that ends in a point has no extension, so the point goes; each part is matched against its
/// folder's entries ignoring letter case, an exact match first, and a part that matches
/// nothing stays as written. An empty path raises 52, a drive letter 68, a NUL byte 64.
std::string nativePath(std::string_view dos);

}  // namespace qcar
