// Adding to the tagline file: the charset found first, then the copy check and the append under
// one lock.
#include "selection/tagline_adding.h"

#include "files/files.h"
#include "selection/tagline_file.h"
#include "settings/settings.h"
#include "system/run_state.h"

namespace qcar {

void addToTaglineFile(const std::string& line, LineSource source) {
  // With a caller's name known and out of centre mode, as the chooser takes most lines.
  bool redirect = classifyLine(line, false, true) == LineKind::Redirect;
  if (redirect && (source == LineSource::Kept || doorMode())) return;
  int n = freeFileNumber();
  openFile(settings.tagFile, n, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  if (!addLineOnce(n, line, runState.terminalCharset)) runState.tagAlreadyInFile = true;
}

}  // namespace qcar
