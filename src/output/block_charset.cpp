// Choosing the block's charset: a message never holds two because of us.
#include "output/block_charset.h"

#include "board/caller_name.h"
#include "settings/settings.h"
#include "system/run_state.h"

namespace qcar {

Charset chooseBlockCharset(const CharsetClues& clues, Charset ownCharset) {
  if (clues.asked) return *clues.asked;
  // Text beyond ASCII already in the message is what the board labels it by.
  if (clues.message) return *clues.message;
  if (clues.board) return *clues.board;
  if (clues.terminal == Charset::Cp437) return Charset::Cp437;
  return ownCharset;
}

Charset blockOwnCharset(const std::string& tag) {
  if (std::optional<Charset> own = textCharset(tag)) return *own;
  std::string name = holdsNameMarker(tag) ? callerName() : std::string();
  for (const std::string* text : {&name, &settings.tagPrefix, &settings.title1,
                                  &settings.title2, &settings.title3, &settings.originLine})
    if (std::optional<Charset> own = textCharset(*text)) return *own;
  return Charset::Cp437;
}

Charset blockCharset(const std::string& tag) {
  CharsetClues clues{runState.tagCharset, runState.messageCharset, runState.boardCharset,
                     runState.terminalCharset};
  return chooseBlockCharset(clues, blockOwnCharset(tag));
}

}  // namespace qcar
