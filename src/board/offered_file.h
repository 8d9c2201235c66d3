// The tagline files a BBS caller may switch to: plain names in the sysop's tagline folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qcar {

/// The file that a caller's answer names, as a DOS path, when the sysop offers it: the answer is
/// a plain name (no folder, no drive, not only points), found by the DOS name rules in the folder
/// of the tagline file the configuration names, and a readable regular file that stays in that
/// folder when its links are followed (the path names the file itself, not the link). Nothing
/// for any other answer, and for every answer when that folder is the current one, which holds
/// the caller's drop files. Never creates a file. What it checks it holds: the file is found by
/// opens of entries of the folder that follow no link, and every later open of the path finds
/// that very file or none (see holdPath), whatever is swapped in the folder meanwhile.
std::optional<std::string> offeredTagFile(std::string_view configuredTagFile,
                                          std::string_view answer);

}  // namespace qcar
