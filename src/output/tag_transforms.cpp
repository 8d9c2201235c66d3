// Reversed taglines, the three variables and the name markers, applied to the tag just before
// it is written.
#include "output/tag_transforms.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "board/caller_name.h"
#include "console/console.h"
#include "settings/settings.h"
#include "system/clock.h"
#include "text/letter_case.h"

namespace qcar {
namespace {

// A reversed text reads right only with its brackets and slashes turned round. The question
// mark becomes the inverted one, which is never turned back.
constexpr std::array<unsigned char, 256> kMirror = [] {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  auto swap = [&table](unsigned char a, unsigned char b) {
    table[a] = b;
    table[b] = a;
  };
  table['?'] = 168;
  swap('\'', '`');
  swap('[', ']');
  swap('{', '}');
  swap('/', '\\');
  swap('(', ')');
  swap('<', '>');
  return table;
}();

// The name marker at the start of text, matched in any letter case as the chooser matches
// it, and the part of the name it stands for; nullopt when there is none.
struct NameMarker {
  std::size_t length;
  std::string name;
};

std::optional<NameMarker> nameMarkerAt(std::string_view text, const std::string& name) {
  std::string upper = upperCased(std::string(text.substr(0, 4)));
  if (upper == "@FN@") return NameMarker{4, name.substr(0, name.find(' '))};
  if (upper == "@LN@") return NameMarker{4, name.substr(name.rfind(' ') + 1)};
  if (upper.compare(0, 3, "@N@") == 0) return NameMarker{3, name};
  return std::nullopt;
}

}  // namespace

void transformTag(std::string& tag) {
  printStatus("[Searching for Variables......]");
  if (tag.compare(0, 3, "B@ ") == 0) reverseTagText(tag);
  expandTagVariables(tag);
}

void reverseTagText(std::string& tag) {
  const std::string& name = callerName();
  std::string reversed;
  reversed.reserve(tag.size());
  for (std::size_t i = tag.size(); i > 3; --i) {
    // With a name to put in, a name marker moves as a whole, so that it still reads as one
    // (and the name forwards) after the turn, as the date and the time do.
    if (!name.empty() && i >= 7) {
      std::string_view ending = std::string_view(tag).substr(i - 4, 4);
      std::optional<NameMarker> marker = nameMarkerAt(ending, name);
      if (marker && marker->length == 4) {
        reversed += ending;
        i -= 3;
        continue;
      }
    }
    reversed.push_back(static_cast<char>(kMirror[static_cast<unsigned char>(tag[i - 1])]));
  }
  tag = reversed;
}

void expandTagVariables(std::string& tag) {
  const std::string lineBreak = settings.stripLineFeeds ? "\r" : "\r\n";
  const std::string& name = callerName();
  // k is the 1-based position; the length is measured again before every pass.
  for (std::size_t k = 1; k <= tag.size(); ++k) {
    std::string_view variable = std::string_view(tag).substr(k - 1, 3);
    std::string replacement;
    if (variable == "@D@") {
      replacement = dateText();
    } else if (variable == "@T@") {
      replacement = timeText();
    } else if (variable == "@R@") {
      if (!settings.centerTag)
        replacement = lineBreak + std::string(settings.tagPrefix.size(), ' ');
    } else {
      std::optional<NameMarker> marker;
      if (!name.empty()) marker = nameMarkerAt(std::string_view(tag).substr(k - 1), name);
      if (!marker) continue;
      tag.replace(k - 1, marker->length, marker->name);
      // The scan goes on after the name: what the caller is called is never read as markers.
      k += marker->name.size() - 1;
      continue;
    }
    tag.replace(k - 1, 3, replacement);
  }
}

}  // namespace qcar
