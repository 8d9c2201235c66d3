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
#include "text/char_width.h"
#include "text/cp437.h"
#include "text/letter_case.h"
#include "text/utf8.h"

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
  // The name comes already in the tag's charset.
  std::string (*value)(const std::string& name, Charset charset);
};

std::string lineBreak(const std::string&, Charset charset) {
  // Centre mode cannot centre two lines: the line break is dropped.
  if (settings.centerTag) return "";
  return strippableLineEnd() + std::string(textColumns(settings.tagPrefix, charset), ' ');
}

constexpr Variable kVariables[] = {
    {"@D@", false, false, [](const std::string&, Charset) { return dateText(); }},
    {"@T@", false, false, [](const std::string&, Charset) { return timeText(); }},
    {"@R@", false, false, lineBreak},
    {kFirstNameMarker, true, true,
     [](const std::string& name, Charset) { return name.substr(0, name.find(' ')); }},
    {kLastNameMarker, true, true,
     [](const std::string& name, Charset) { return name.substr(name.rfind(' ') + 1); }},
    {kWholeNameMarker, true, true, [](const std::string& name, Charset) { return name; }},
};

// The caller's name in the tag's charset.
std::string nameIn(Charset charset) {
  const std::string& name = callerName();
  return convertText(name, lineCharset(name), charset);
}

// Where the character that ends at byte end begins: in UTF-8 a character and the combining
// marks after it are one, so that a turn keeps each mark on its letter.
std::size_t characterStart(const std::string& text, std::size_t end, Charset charset) {
  if (charset == Charset::Cp437) return end - 1;
  for (;;) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    Utf8Char c = utf8At(text, start);
    if (start == 0 || !c.valid || c.value < 0x300 || columnWidth(c.value) != 0) return start;
    end = start;
  }
}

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

void transformTag(std::string& tag, Charset charset) {
  printStatus("[Searching for Variables......]");
  // Turned first, expanded after: see kVariables.
  if (tag.compare(0, 3, "B@ ") == 0) reverseTagText(tag, charset);
  expandTagVariables(tag, charset);
}

void reverseTagText(std::string& tag, Charset charset) {
  const std::string name = nameIn(charset);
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
    if (movedWhole) continue;
    std::size_t start = characterStart(tag, i, charset);
    // A mark right after "B@ " joins nothing there: it stays a character of its own.
    if (start < 3) start = 3;
    if (i - start > 1) {
      reversed.append(tag, start, i - start);
    } else {
      auto mirrored = kMirror[static_cast<unsigned char>(tag[i - 1])];
      // The inverted question mark is one byte in CP437, two in UTF-8.
      if (charset == Charset::Utf8 && mirrored >= 0x80)
        reversed += cp437ToUtf8(mirrored);
      else
        reversed.push_back(static_cast<char>(mirrored));
    }
    i = start + 1;
  }
  tag = reversed;
}

void expandTagVariables(std::string& tag, Charset charset) {
  const std::string name = nameIn(charset);
  // k is the 1-based position; the length is measured again before every pass.
  for (std::size_t k = 1; k <= tag.size(); ++k) {
    for (const Variable& variable : kVariables) {
      if (!variableAt(variable, tag, k - 1, name)) continue;
      std::string value = variable.value(name, charset);
      tag.replace(k - 1, variable.text.size(), value);
      // The scan goes on at the next place, which may be inside what came in; after a name.
      if (variable.needsName) k += value.size() - 1;
      break;
    }
  }
}

}  // namespace qcar
