// Tagging the message itself: one block per message, only when there is a message to tag.
#include "output/message_tag.h"

#include <string>
#include <utility>
#include <vector>

#include "console/caller_name.h"
#include "console/console.h"
#include "console/environment.h"
#include "console/info_file.h"
#include "console/line_rules.h"
#include "console/message_file.h"
#include "output/tag_writer.h"
#include "settings/settings.h"

namespace qcar {
namespace {

std::string messagePath;

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "--- QCAR v1.6 [R]", with an edition ("--- QCAR/RG v1.6 [R]"), or centred between blanks
// and " ---".
bool isOurTearline(const std::string& line) {
  std::string_view text(line);
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (endsWith(text, " ---")) text.remove_suffix(4);
  std::string_view start(kTearlineStart), end(kTearlineEnd);
  return text.substr(0, start.size()) == start && endsWith(text, end) &&
         text.size() - start.size() - end.size() <= 5 &&
         text.substr(start.size(), text.size() - start.size() - end.size()).find(' ') ==
             std::string_view::npos;
}

// Whether the text ends with our tearline, or with our tearline and the built-in origin line,
// blank lines after them aside.
bool endsInOurBlock(std::string_view lastBytes) {
  std::vector<std::string> lines = linesOf(lastBytes);
  while (!lines.empty() && blank(lines.back())) lines.pop_back();
  if (lines.empty()) return false;
  if (isOurTearline(lines.back())) return true;
  return lines.size() >= 2 && lines.back() == kBuiltInOrigin && isOurTearline(lines[lines.size() - 2]);
}

}  // namespace

void setMessageFile(std::string path) { messagePath = std::move(path); }

const std::string& messageFile() { return messagePath; }

void checkMessage() {
  setInfoFileCallerName("");
  if (messagePath.empty()) return;
  MessageFacts facts = readMessageFacts(messagePath);
  if (endsInOurBlock(facts.lastBytes)) {
    // Re-edited and saved again: a second block would stand under the first.
    setColor(10);
    printLine("This message already ends in a tagline: it keeps that one.");
    setColor(7, 0);
    endProgram();
  }
  if (callerName().empty()) setInfoFileCallerName(infoFileCallerName(messagePath));
}

void tagMessage(std::string_view block) {
  if (!messagePath.empty()) appendToMessage(messagePath, block);
}

}  // namespace qcar
