// The reversal marker, the date, time and line-break variables and the name markers of a
// tagline.
#pragma once

#include <string>

#include "text/charset.h"

namespace qcar {

/// Shows its status line, reverses a tag that begins with "B@ ", then replaces its variables:
/// in that order, so that what a variable stands for reads forwards in a reversed tag.
/// The tag is in this charset, the block's; so is what a variable puts in.
void transformTag(std::string& tag, Charset charset = Charset::Cp437);
/// Drops the "B@ " marker and writes the rest backwards, mirroring brackets and slashes. Each
/// variable still reads as itself after the turn: a variable that does not read the same
/// backwards ("@FN@" and "@LN@", while the caller's name is known) is moved whole. In UTF-8
/// the turn goes by character, a letter keeping its combining marks after it.
void reverseTagText(std::string& tag, Charset charset = Charset::Cp437);
/// Replaces "@D@" with the date, "@T@" with the time and "@R@" with a line break (removed in
/// centre mode), scanning each position once. While the caller's name is known, "@FN@", "@LN@"
/// and "@N@", in any letter case, become its first word, its last word and the whole name,
/// and the scan goes on after the name, which comes in the tag's charset. The line break's
/// indent is as many blanks as the prefix takes columns.
void expandTagVariables(std::string& tag, Charset charset = Charset::Cp437);

}  // namespace qcar
