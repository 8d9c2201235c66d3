// Reading a message whole to learn its charset: a block of another one would leave it in two.
#include "board/message_charset.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "files/file_opening.h"
#include "files/file_system.h"
#include "files/line_rules.h"
#include "text/utf8.h"

namespace qcar {
namespace {

constexpr std::size_t kMostMessageBytes = 16 << 20;
constexpr std::size_t kChunk = 64 << 10;

}  // namespace

std::optional<Charset> messageCharset(const std::string& path) {
  OpenedFile file(openExisting(path, O_RDONLY));
  if (file.fd() < 0) return std::nullopt;
  std::string text;
  while (text.size() < kMostMessageBytes) {
    std::size_t had = text.size();
    text.resize(had + kChunk);
    ssize_t got = uninterrupted(
        [&] { return fileSystem().read(file.fd(), text.data() + had, kChunk); });
    text.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got <= 0) break;
  }
  if (text.size() >= kMostMessageBytes) {
    // A character that the cut split is no fault of the message's.
    std::size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 4 &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
      --lead;
    if (lead > 0 &&
        lead - 1 + utf8SequenceLength(static_cast<unsigned char>(text[lead - 1])) > text.size())
      text.resize(lead - 1);
  } else {
    std::size_t mark = endMarkIn(text);
    if (mark != std::string::npos) text.resize(mark);
  }
  return textCharset(text);
}

}  // namespace qcar
