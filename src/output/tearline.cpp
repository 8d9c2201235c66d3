// The tearline: built in one place, and known again in a message by the same parts.
#include "output/tearline.h"

#include <algorithm>

#include "settings/settings.h"

namespace qcar {

std::string tearlineText(std::string_view editionSuffix) {
  std::string text(kTearlineStart);
  text.append(editionSuffix);
  text.append(kTearlineEnd);
  return text;
}

bool isOurTearline(std::string_view line, const std::vector<std::string>& editionSuffixes) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  if (line.ends_with(kCentredTearlineEnd)) line.remove_suffix(kCentredTearlineEnd.size());
  // Synchronet stores a post's tearline with "-+-" for its "---", and a post edited again comes
  // back to the editor so.
  bool stored = line.starts_with(kStoredTearlineMark) &&
                line.substr(kStoredTearlineMark.size()).starts_with(
                    kTearlineStart.substr(kStoredTearlineMark.size()));
  if (line.size() < kTearlineStart.size() + kTearlineEnd.size() ||
      !(stored || line.starts_with(kTearlineStart)) || !line.ends_with(kTearlineEnd))
    return false;
  std::string_view suffix =
      line.substr(kTearlineStart.size(), line.size() - kTearlineStart.size() - kTearlineEnd.size());
  return suffix.empty() ||
         std::find(editionSuffixes.begin(), editionSuffixes.end(), suffix) != editionSuffixes.end();
}

bool isOurTearline(std::string_view line) { return isOurTearline(line, editionSuffixes()); }

}  // namespace qcar
