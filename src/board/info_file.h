// The caller's name in the info file a BBS writes for its message editor.
#pragma once

#include <optional>
#include <string>

#include "text/charset.h"

namespace qcar {

/// The caller's name from the info file that the BBS wrote beside this message file, or else in
/// the current folder: line 1 of MSGINF (QuickBBS style) or line 4 of EDITOR.INF (WWIV style),
/// either name in any letter case. A message named MSGTMP takes MSGINF only and one named
/// INPUT.MSG takes EDITOR.INF only, so that a file left from the other style is not read; any
/// other name takes the first of the two found. The line is read as bytes, never run, and
/// cleaned as a CP437 name (see cleanCallerName); a name in EDITOR.INF with no small letter is
/// written as WWIV shows its capitals, a capital after a blank, a hyphen or a point and the
/// other letters small ("SAM O'NEIL-SMITH" as "Sam O'neil-Smith", "JEAN-PAUL ST.CLAIR" as
/// "Jean-Paul St.Clair"). Empty when there is no info file, or it cannot be read. Nothing else
/// is read: not the real name (EDITOR.INF line 5), not DOOR.SYS, which holds the caller's
/// password.
std::string infoFileCallerName(const std::string& messagePath);

/// Makes the info file's name (infoFileCallerName) the caller's for a run that tags this message
/// and was given no name (see callerName); a run without a message has none from an info file.
void takeCallerNameFromInfoFile(const std::string& messagePath);

/// The charset that the QuickBBS-style info file beside this message (MSGINF, found as for the
/// name) names for it on line 8, as Synchronet writes it: "UTF-8" or "CP437", in any letter
/// case. Nothing when there is no such file or line, or it names neither.
std::optional<Charset> infoFileCharset(const std::string& messagePath);

}  // namespace qcar
