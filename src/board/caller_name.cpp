// The caller's name: the bytes given on the command line or by an info file, cleaned as typed
// keys are, in the name's own charset.
#include "board/caller_name.h"

#include <utility>
#include <vector>

#include "system/run_state.h"
#include "terminal/key_decoder.h"
#include "text/char_width.h"
#include "text/composition.h"
#include "text/utf8.h"

namespace qcar {

std::string cleanCallerName(std::string_view given) {
  // The key decoder turns escape sequences into keys, which are dropped whole; what it gives as
  // one printable character (a CP437 byte, or a UTF-8 letter for a name in UTF-8) is a letter
  // of the name, the rest (controls, Enter, extended keys) is dropped.
  Charset charset = lineCharset(given);
  std::string bytes(given);
  // A mark typed apart joins its letter where it can; one that cannot is no letter of its own.
  if (charset == Charset::Utf8) {
    std::u32string characters = decodeText(given, charset);
    composeMarks(characters);
    bytes = encodeText(characters, charset);
  }
  KeyDecoder decoder(charset);
  std::vector<std::string> keys;
  decoder.feed(bytes, 0, keys);
  decoder.finish(keys);
  std::vector<std::string> letters;
  for (const std::string& key : keys) {
    auto lead = static_cast<unsigned char>(key[0]);
    bool printable = key.size() == 1 ? lead >= 32 && lead != 127
                                     : lead != 0 && columnWidth(utf8At(key, 0).value) > 0;
    if (printable)
      letters.push_back(key);
  }
  // Blanks at the ends go, before and after the cut to kMaxCallerName characters.
  auto blank = [](const std::string& letter) { return letter == " "; };
  while (!letters.empty() && blank(letters.back())) letters.pop_back();
  std::size_t first = 0;
  while (first < letters.size() && blank(letters[first])) ++first;
  letters.erase(letters.begin(), letters.begin() + static_cast<long>(first));
  if (letters.size() > kMaxCallerName) letters.resize(kMaxCallerName);
  while (!letters.empty() && blank(letters.back())) letters.pop_back();
  std::string cleaned;
  for (const std::string& letter : letters) cleaned += letter;
  return cleaned;
}

void setCallerName(std::string name) { runState.givenCallerName = std::move(name); }

void setInfoFileCallerName(std::string name) { runState.infoFileCallerName = std::move(name); }

const std::string& callerName() {
  return runState.givenCallerName.empty() ? runState.infoFileCallerName
                                          : runState.givenCallerName;
}

}  // namespace qcar
