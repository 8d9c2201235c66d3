// Tagging the message itself: one block per message, only when there is a message to tag.
#include "output/message_tag.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/caller_name.h"
#include "board/info_file.h"
#include "board/message_file.h"
#include "console/console.h"
#include "files/line_rules.h"
#include "output/tag_writer.h"
#include "system/run_error.h"
#include "system/run_state.h"

namespace qcar {
namespace {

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

// What a mail reader or a BBS may put after the editor's text: another program's tearline or an
// origin line (MultiMail adds "--- MultiMail/Linux v0.52" to a reply, and gives it back with
// the text when the reply is edited again).
bool addedAfterTheText(const std::string& line) {
  return line.compare(0, 4, "--- ") == 0 || line.compare(0, 11, " * Origin: ") == 0;
}

// Whether the text ends in a block of ours: our tearline is its last line, blank lines and the
// lines others add after a message aside.
bool endsInOurBlock(std::string_view lastBytes) {
  std::vector<std::string> lines = linesOf(lastBytes);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (isOurTearline(*line)) return true;
    if (!blank(*line) && !addedAfterTheText(*line)) return false;
  }
  return false;
}

}  // namespace

void setMessageFile(std::string path) { runState.messagePath = std::move(path); }

void checkMessage() {
  setInfoFileCallerName("");
  if (runState.messagePath.empty()) return;
  MessageFacts facts = readMessageFacts(runState.messagePath);
  if (endsInOurBlock(facts.lastBytes)) {
    // Re-edited and saved again: a second block would stand under the first.
    setColor(kAlreadyTagged);
    printLine("This message already ends in a tagline: it keeps that one.");
    setColor(kLeftAtTheEnd);
    endProgram();
  }
  if (callerName().empty()) setInfoFileCallerName(infoFileCallerName(runState.messagePath));
}

void tagMessage(std::string_view block) {
  if (!runState.messagePath.empty()) appendToMessage(runState.messagePath, block);
}

}  // namespace qcar
