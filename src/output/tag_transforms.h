// The reversal marker and the date, time and line-break variables of a tagline.
#pragma once

#include <string>

namespace qcar {

/// Shows its status line, reverses a tag that begins with "B@ ", then replaces its variables.
void transformTag(std::string& tag);
/// Drops the "B@ " marker and writes the rest backwards, mirroring brackets and slashes.
void reverseTagText(std::string& tag);
/// Replaces "@D@" with the date, "@T@" with the time and "@R@" with a line break (removed in
/// centre mode), scanning each position once.
void expandTagVariables(std::string& tag);

}  // namespace qcar
