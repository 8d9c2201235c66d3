// Tagging the message itself: one block per message, only when there is a message to tag.
#include "output/message_tag.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/message_charset.h"
#include "board/message_file.h"
#include "console/console.h"
#include "files/line_rules.h"
#include "output/tearline.h"
#include "system/run_error.h"
#include "system/run_state.h"

namespace qcar {
namespace {

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// What a mail reader or a BBS may put after the editor's text: another program's tearline or an
// origin line (MultiMail adds "--- MultiMail/Linux v0.52" to a reply, and gives it back with
// the text when the reply is edited again).
bool addedAfterTheText(const std::string& line) {
  return line.starts_with("--- ") || line.starts_with(" * Origin: ");
}

// Whether the text ends in a block of ours: our tearline is its last line, blank lines and the
// lines others add after a message aside.
bool endsInOurBlock(std::string_view lastBytes) {
  // Cut at the end mark already: a Ctrl-Z further back is text, as it is to the append.
  std::vector<std::string> lines = linesOf(lastBytes, CtrlZ::IsText);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (isOurTearline(*line)) return true;
    if (!blank(*line) && !addedAfterTheText(*line)) return false;
  }
  return false;
}

}  // namespace

void setMessageFile(std::string path) { runState.messagePath = std::move(path); }

void checkMessage() {
  if (runState.messagePath.empty()) return;
  if (endsInOurBlock(readMessageFacts(runState.messagePath).lastBytes)) {
    // Re-edited and saved again: a second block would stand under the first.
    setColor(kAlreadyTagged);
    printLine("This message already ends in a tagline: it keeps that one.");
    setColor(kLeftAtTheEnd);
    endProgram();
  }
  // The block goes into the message in the message's charset (see blockCharset).
  runState.messageCharset = messageCharset(runState.messagePath);
}

bool tagMessage(std::string_view block) {
  if (runState.messagePath.empty()) return false;
  // Decided again under the append lock: runs at once on one message add one block.
  return appendToMessage(runState.messagePath, block,
                         [](std::string_view lastBytes) { return !endsInOurBlock(lastBytes); });
}

}  // namespace qcar
