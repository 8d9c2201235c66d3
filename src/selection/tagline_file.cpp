// The kinds of tagline-file lines, tested in the order that decides a line of several kinds.
#include "selection/tagline_file.h"

#include "board/caller_name.h"
#include "text/letter_case.h"

namespace qcar {

LineKind classifyLine(const std::string& line, bool centerTag, bool callerKnown) {
  if (line.empty() || line == " " || line[0] == ';') return LineKind::Skipped;
  std::string upper = upperCased(line);
  auto has = [&upper](const char* marker) { return upper.find(marker) != std::string::npos; };
  if (!callerKnown && holdsNameMarker(line)) return LineKind::Skipped;
  // A line break cannot be centred, so centre mode never draws one.
  if (centerTag && has("@R@")) return LineKind::Skipped;
  if (has("@FILE@")) return LineKind::Redirect;
  return LineKind::Eligible;
}

std::string redirectTarget(const std::string& line) {
  return line.size() > 6 ? line.substr(6) : std::string();
}

}  // namespace qcar
