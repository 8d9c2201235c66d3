// A line joining the tagline file for later runs: typed at /INPUT or kept from the answered
// message, in the file's charset, and never a second time.
#pragma once

#include <string>

namespace qcar {

/// Who a line added to the tagline file comes from.
enum class LineSource {
  Typed,  ///< the user typed it: at their own machine, or a BBS's caller
  Kept,   ///< the answered message's author wrote it: always a stranger
};

/// Appends the line to the tagline file in the file's charset (the terminal's for a file that
/// tells none), unless the file holds it already by the copy rule (see CopyFinder), which is
/// then said on the last screen (runState.tagAlreadyInFile). A line that the random chooser would
/// take as a redirect is not appended when a stranger gave it: a kept line, or a line a BBS's
/// caller typed, since in the file it would send later tags to a file of the stranger's
/// choosing. Nor is a line longer than the file can give back (kMaxLineLength bytes in the
/// charset it would be written in). The file is left open for the writer's close.
void addToTaglineFile(const std::string& line, LineSource source);

}  // namespace qcar
