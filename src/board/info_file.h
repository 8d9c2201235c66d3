// What the info file a BBS writes for its message editor tells: the caller's name, and the
// message's charset.
#pragma once

#include <string>

namespace qcar {

/// Reads the info file that the BBS wrote beside this message file, or else in the current
/// folder, once, for what the run takes from it: MSGINF (QuickBBS style) or EDITOR.INF (WWIV
/// style), either name in any letter case. A message named MSGTMP takes MSGINF only and one
/// named INPUT.MSG takes EDITOR.INF only, so that a file left from the other style is not read;
/// any other name takes the first of the two found. Its lines are read as bytes, never run.
///
/// The caller's name, for a run that was given none (see callerName): line 1 of MSGINF or line
/// 4 of EDITOR.INF, cleaned as any name is (see cleanCallerName); a name in EDITOR.INF with no
/// small letter is written as WWIV shows its capitals, a capital after a blank, a hyphen or a
/// point and the other letters small ("SAM O'NEIL-SMITH" as "Sam O'neil-Smith", "JEAN-PAUL
/// ST.CLAIR" as "Jean-Paul St.Clair"). Nothing else is read: not the real name (EDITOR.INF line
/// 5), not DOOR.SYS, which holds the caller's password.
///
/// The board's charset for the message (runState.boardCharset): what MSGINF names on line 8, as
/// Synchronet writes it, "UTF-8" or "CP437" in any letter case.
///
/// Neither, when there is no info file, it cannot be read or it says nothing; a run without a
/// message has none from an info file.
void takeInfoFile(const std::string& messagePath);

}  // namespace qcar
