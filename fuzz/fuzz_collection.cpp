// Fuzzes the collection's two checks: the copy search (in memory, and swept from a file) against
// the copy rule taken line by line, with the charsets it learns on the way; and the answered
// message's tagline, which never holds a control byte.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/quoted_tagline.h"
#include "files/line_copies.h"
#include "files/line_rules.h"
#include "files/line_sweep.h"
#include "fuzz_support.h"
#include "text/charset.h"

namespace qcar::fuzzing {
namespace {

bool plainlyHeld(const std::vector<std::string>& lines, const std::string& form) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return comparedForm(l) == form; });
}

// The charset a plain look at every line gives: CP437 when one line of bytes above 127 is CP437.
std::optional<Charset> plainCharset(const std::vector<std::string>& lines) {
  std::optional<Charset> found;
  for (const std::string& line : lines) {
    if (line.size() > kMostSweptLineBytes) continue;
    if (std::none_of(line.begin(), line.end(), [](char c) { return (c & 0x80) != 0; })) continue;
    if (lineCharset(line) == Charset::Cp437) return Charset::Cp437;
    found = Charset::Utf8;
  }
  return found;
}

bool clean(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

void checkCopies(std::string_view line, std::string_view file) {
  std::vector<std::string> lines = linesOf(file);
  CopyFinder finder(line);
  std::string form = comparedForm(line);
  bool held = plainlyHeld(lines, form);
  LineCharsets seen;
  // A stretch ends where the data does, at its first Ctrl-Z.
  std::string_view data = file.substr(0, file.find('\x1a'));
  FUZZ_CHECK(finder.holdsCopy(reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0,
                              true, &seen) == held);
  writeFile("TAGLINES", file);
  int fd = ::open("TAGLINES", O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  LineCharsets swept;
  FUZZ_CHECK(fileHoldsCopy(fd, finder, -1, &swept) == held);
  ::close(fd);
  // With no copy to stop it, the sweep has seen every line.
  if (!held) {
    FUZZ_CHECK(seen.charset() == plainCharset(lines));
    FUZZ_CHECK(swept.charset() == plainCharset(lines));
  }
}

void checkTheirTagline(std::string_view message, std::string_view prefix) {
  std::vector<std::string> lines = linesOf(message);
  for (const std::optional<std::string>& found :
       {lastQuotedTagline(lines, prefix), taglineOfMessage(lines, prefix)}) {
    if (!found) continue;
    FUZZ_CHECK(!found->empty());
    FUZZ_CHECK(clean(*found));
    FUZZ_CHECK(found->front() != ' ' && found->back() != ' ');
  }
  for (const std::string& line : lines) FUZZ_CHECK(clean(visibleText(line)));
}

}  // namespace
}  // namespace qcar::fuzzing

// The input: the line to look for, a NUL, then the file (or the message); the line is also the
// run's prefix for the tagline of the message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qcar::fuzzing;
  enterCleanFolder();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t split = bytes.find('\0');
  std::string_view line = split == std::string_view::npos ? bytes.substr(0, 0) : bytes.substr(0, split);
  std::string_view rest = split == std::string_view::npos ? bytes : bytes.substr(split + 1);
  checkCopies(line, rest);
  checkTheirTagline(rest, line.substr(0, 8));
  return 0;
}
