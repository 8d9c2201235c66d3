// Adding to the tagline file: the charset found first, then the copy check and the append under
// one lock.
#include "selection/tagline_adding.h"

#include "files/files.h"
#include "files/line_rules.h"
#include "selection/tagline_file.h"
#include "settings/settings.h"
#include "system/run_state.h"
#include "text/charset.h"

namespace qcar {
namespace {

// Whether the line, in either charset it may be written in, is one the tagline file can give
// back: a longer one would end every later run that reads that far with error 14. Only a kept
// line can be that long (the line editor holds 255 characters).
bool readableInTheFile(const std::string& line) {
  Charset own = lineCharset(line);
  for (Charset charset : {Charset::Cp437, Charset::Utf8})
    if (convertText(line, own, charset).size() > kMaxLineLength) return false;
  return true;
}

}  // namespace

void addToTaglineFile(const std::string& line, LineSource source) {
  // With a caller's name known and out of centre mode, as the chooser takes most lines.
  bool redirect = classifyLine(line, false, true) == LineKind::Redirect;
  if (redirect && (source == LineSource::Kept || doorMode())) return;
  if (!readableInTheFile(line)) return;
  int n = freeFileNumber();
  openFile(settings.tagFile, n, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  if (!addLineOnce(n, line, runState.terminalCharset)) runState.tagAlreadyInFile = true;
}

}  // namespace qcar
