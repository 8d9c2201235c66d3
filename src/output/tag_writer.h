// THETAG.TXT: the block the message editor appends under the message, and its preview.
#pragma once

#include <string>

namespace qcar {

/// THETAG.TXT's name as it is written when the folder holds none in any letter case.
inline constexpr const char* kTheTagFileName = "THETAG.TXT";

/// Removes THETAG.TXT in every letter case from the current folder, so that a run that writes
/// no tag leaves none for a BBS to take for this run's. Gives the name the DOS rules took for
/// it (kTheTagFileName itself when there, else the first other case of it, else
/// kTheTagFileName), for the new tag. A name that cannot be removed raises 75.
std::string removeOldTag();

/// Writes THETAG.TXT (or the name in the case removeOldTag gave, taken as it is) from the
/// settings and the tag, then shows the block at the cursor. The tag becomes the text of the
/// tag line; in centre mode the prefix loses its accent.
void writeTag(std::string& tag, const std::string& fileName = kTheTagFileName);

}  // namespace qcar
