// Reversed taglines and the three variables, applied to the tag just before it is written.
#include "output/tag_transforms.h"

#include <array>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/environment.h"
#include "settings/settings.h"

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

}  // namespace

void transformTag(std::string& tag) {
  printText("[Searching for Variables......]");
  locate(std::nullopt, 1);
  if (tag.compare(0, 3, "B@ ") == 0) reverseTagText(tag);
  expandTagVariables(tag);
}

void reverseTagText(std::string& tag) {
  std::string reversed;
  reversed.reserve(tag.size());
  for (std::size_t i = tag.size(); i > 3; --i)
    reversed.push_back(static_cast<char>(kMirror[static_cast<unsigned char>(tag[i - 1])]));
  tag = reversed;
}

void expandTagVariables(std::string& tag) {
  const std::string lineBreak = settings.stripLineFeeds ? "\r" : "\r\n";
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
      continue;
    }
    tag.replace(k - 1, 3, replacement);
  }
}

}  // namespace qcar
