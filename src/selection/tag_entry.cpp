// Typing a new tagline: the prompt, the yellow echo and the append to the tagline file.
#include "selection/tag_entry.h"

#include "console/console.h"
#include "files/files.h"
#include "selection/tagline_file.h"
#include "settings/settings.h"
#include "system/numbers.h"
#include "system/run_state.h"
#include "text/charset.h"

namespace qcar {

void enterTag() {
  printLine();
  printLine();
  setColor(kEntryAdvice);
  // Advice only: the room the prefix leaves on an 80-column line, accent and all.
  double room = 80.0 - static_cast<double>(
                           textColumns(settings.tagPrefix, lineCharset(settings.tagPrefix)));
  printLine("Enter your tagline on the line below (You have" + numberText(room) +
            " characters.)");
  setColor(kEntryEcho);
  currentTag = readKeyboardLine("");
  // A caller's line that the chooser would follow to another file (in any run: with a caller's
  // name known, out of centre mode) is this message's tag only: in the tagline file it would
  // send later callers' tags to a file of this caller's choosing.
  if (doorMode() && classifyLine(currentTag, false, true) == LineKind::Redirect) return;
  // The line joins the file in the file's charset, so that no line of it is in two; in a file
  // that tells none, in the terminal's. The tag itself stays as typed.
  int n = freeFileNumber();
  openFile(settings.tagFile, n, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  Charset fileCharset = taglineFileCharset(n).value_or(runState.terminalCharset);
  closeFile(n);
  std::string line = convertText(currentTag, lineCharset(currentTag), fileCharset);
  openFile(settings.tagFile, n, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  writeLine(n, line);
}

}  // namespace qcar
