// THETAG.TXT: the block the message editor appends under the message, and its preview.
#pragma once

#include <string>

namespace qcar {

/// The tearline's product word and version, before and after the edition suffix.
inline constexpr const char* kTearlineStart = "--- QCAR";
inline constexpr const char* kTearlineEnd = " v1.6 [R]";

/// Writes THETAG.TXT from the settings and the tag, then shows the block at the cursor. The tag
/// becomes the text of the tag line; in centre mode the prefix loses its accent.
void writeTag(std::string& tag);

}  // namespace qcar
