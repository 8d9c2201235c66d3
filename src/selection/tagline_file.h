// What the random chooser makes of each kind of line in a tagline file.
#pragma once

#include <string>

namespace qcar {

enum class LineKind {
  /// Blank, a lone space, a comment, or a name marker while no name is known: never chosen.
  Skipped,
  /// "@FILE@" and a path: the choice goes on in that file.
  Redirect,
  /// A tagline the chooser may return.
  Eligible,
};

/// How the random chooser treats this line; markers are matched in any letter case. A line
/// with a name marker may be chosen only when the caller's name is known.
LineKind classifyLine(const std::string& line, bool centerTag, bool callerKnown);
/// The file a redirect line names: its text from the 7th character on.
std::string redirectTarget(const std::string& line);

}  // namespace qcar
