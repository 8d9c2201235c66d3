// The caller's name: the bytes given on the command line or by an info file, cleaned as typed
// keys are.
#include "board/caller_name.h"

#include <utility>
#include <vector>

#include "system/run_state.h"
#include "terminal/key_decoder.h"

namespace qcar {
namespace {

void trimBlanks(std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);
}

}  // namespace

std::string cleanCallerName(std::string_view given, Charset charset) {
  // The key decoder already turns UTF-8 into CP437 and escape sequences into keys; what it
  // gives as one printable byte is a letter of the name, the rest (controls, Enter,
  // extended keys) is dropped.
  KeyDecoder decoder(charset);
  std::vector<std::string> keys;
  decoder.feed(given, 0, keys);
  decoder.finish(keys);
  std::string cleaned;
  for (const std::string& key : keys) {
    if (key.size() != 1) continue;
    auto b = static_cast<unsigned char>(key[0]);
    if (b >= 32 && b != 127) cleaned += key;
  }
  trimBlanks(cleaned);
  if (cleaned.size() > kMaxCallerName) {
    cleaned.resize(kMaxCallerName);
    trimBlanks(cleaned);
  }
  return cleaned;
}

void setCallerName(std::string name) { runState.givenCallerName = std::move(name); }

void setInfoFileCallerName(std::string name) { runState.infoFileCallerName = std::move(name); }

const std::string& callerName() {
  return runState.givenCallerName.empty() ? runState.infoFileCallerName
                                          : runState.givenCallerName;
}

}  // namespace qcar
