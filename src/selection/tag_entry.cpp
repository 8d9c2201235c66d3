// Typing a new tagline: the prompt, the yellow echo and the append to the tagline file.
#include "selection/tag_entry.h"

#include "console/console.h"
#include "files/files.h"
#include "selection/tagline_file.h"
#include "settings/settings.h"
#include "system/numbers.h"

namespace qcar {

void enterTag() {
  printLine();
  printLine();
  setColor(kEntryAdvice);
  // Advice only: the room the prefix leaves on an 80-column line, accent and all.
  double room = 80.0 - static_cast<double>(settings.tagPrefix.size());
  printLine("Enter your tagline on the line below (You have" + numberText(room) +
            " characters.)");
  setColor(kEntryEcho);
  currentTag = readKeyboardLine("");
  // A caller's line that the chooser would follow to another file (in any run: with a caller's
  // name known, out of centre mode) is this message's tag only: in the tagline file it would
  // send later callers' tags to a file of this caller's choosing.
  if (doorMode() && classifyLine(currentTag, false, true) == LineKind::Redirect) return;
  int n = freeFileNumber();
  openFile(settings.tagFile, n, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  writeLine(n, currentTag);
}

}  // namespace qcar
