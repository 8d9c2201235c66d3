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

// A tagline's variables, in the order they are tried at each place. The transforms run in a
// fixed order: "B@ " turns the text round first, and the variables are replaced after, so that
// what a variable stands for (a date, a name) reads forwards. A variable must therefore still
// read as itself once the text is turned: one that reads the same backwards, brackets mirrored
// and all, does so by itself; any other is moved whole by the turn (see reverseTagText).
struct Variable {
  // As written; the name markers match in any letter case, as the chooser matches them.
  std::string_view text;
  bool anyCase;
  // A name marker is a variable only while the caller's name is known, and the scan goes on
  // after the name it gives: what the caller is called is never read as variables.
  bool needsName;
  std::string (*value)(const std::string& name);
};

std::string lineBreak(const std::string&) {
  // Centre mode cannot centre two lines: the line break is dropped.
  if (settings.centerTag) return "";
  return strippableLineEnd() + std::string(settings.tagPrefix.size(), ' ');
}

constexpr Variable kVariables[] = {
    {"@D@", false, false, [](const std::string&) { return dateText(); }},
    {"@T@", false, false, [](const std::string&) { return timeText(); }},
    {"@R@", false, false, lineBreak},
    {"@FN@", true, true, [](const std::string& name) { return name.substr(0, name.find(' ')); }},
    {"@LN@", true, true, [](const std::string& name) { return name.substr(name.rfind(' ') + 1); }},
    {"@N@", true, true, [](const std::string& name) { return name; }},
};

constexpr bool readsTheSameBackwards(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (kMirror[static_cast<unsigned char>(text[text.size() - 1 - i])] !=
        static_cast<unsigned char>(text[i]))
      return false;
  return true;
}

// Whether text holds this variable at pos, while it is one.
bool variableAt(const Variable& variable, std::string_view text, std::size_t pos,
                const std::string& name) {
  if (variable.needsName && name.empty()) return false;
  std::string_view here = text.substr(pos, variable.text.size());
  if (here.size() != variable.text.size()) return false;
  return variable.anyCase ? upperCased(std::string(here)) == variable.text
                          : here == variable.text;
}

}  // namespace

void transformTag(std::string& tag) {
  printStatus("[Searching for Variables......]");
  // Turned first, expanded after: see kVariables.
  if (tag.compare(0, 3, "B@ ") == 0) reverseTagText(tag);
  expandTagVariables(tag);
}

void reverseTagText(std::string& tag) {
  const std::string& name = callerName();
  std::string reversed;
  reversed.reserve(tag.size());
  // From the last character back to the one after "B@ ".
  for (std::size_t i = tag.size(); i > 3; --i) {
    bool movedWhole = false;
    for (const Variable& variable : kVariables) {
      std::size_t size = variable.text.size();
      if (readsTheSameBackwards(variable.text) || i < 3 + size ||
          !variableAt(variable, tag, i - size, name))
        continue;
      reversed.append(tag, i - size, size);
      i -= size - 1;
      movedWhole = true;
      break;
    }
    if (!movedWhole)
      reversed.push_back(static_cast<char>(kMirror[static_cast<unsigned char>(tag[i - 1])]));
  }
  tag = reversed;
}

void expandTagVariables(std::string& tag) {
  const std::string& name = callerName();
  // k is the 1-based position; the length is measured again before every pass.
  for (std::size_t k = 1; k <= tag.size(); ++k) {
    for (const Variable& variable : kVariables) {
      if (!variableAt(variable, tag, k - 1, name)) continue;
      std::string value = variable.value(name);
      tag.replace(k - 1, variable.text.size(), value);
      // The scan goes on at the next place, which may be inside what came in; after a name.
      if (variable.needsName) k += value.size() - 1;
      break;
    }
  }
}

}  // namespace qcar
