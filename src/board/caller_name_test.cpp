// Tests of the caller's name as --caller gives it: printable characters in the name's own
// charset, 40 at most.
#include "board/caller_name.h"

#include <gtest/gtest.h>

#include <string>

namespace qcar {
namespace {

TEST(CallerName, KeepsPrintableBytesWithoutBlanksAtTheEnds) {
  const struct {
    const char* what;
    std::string given, kept;
  } cases[] = {
      {"a plain name", "John Q. Smith", "John Q. Smith"},
      {"blanks around, kept inside", "  John  Smith  ", "John  Smith"},
      {"nothing", "", ""},
      {"blanks only", "    ", ""},
      {"control bytes", "Jo\x01h\tn\r\n\x7f\b", "John"},
      {"an escape sequence", "\x1b[2J\x1b[31mRed\x1b[0m Ryder", "Red Ryder"},
      {"a cursor key", "Bo\x1b[Ab", "Bob"},
      {"a title string", "\x1b]0;pwned\x07" "Bob \x1b]2;x\x1b\\Lee", "Bob Lee"},
      {"controls only", "\x01\x02\r\n", ""},
      {"CP437 letters and 0x9B", "Jos\x82 \x9b\xe1\xff", "Jos\x82 \x9b\xe1\xff"},
      {"cut at 40", std::string(50, 'a'), std::string(40, 'a')},
      {"cut at 40, then the blank", std::string(39, 'a') + "  bc", std::string(39, 'a')},
      {"blanks in front do not count", "   " + std::string(40, 'b') + "c", std::string(40, 'b')},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanCallerName(c.given), c.kept) << c.what;
}

TEST(CallerName, AUtf8NameStaysUtf8) {
  EXPECT_EQ(cleanCallerName("Jos\xc3\xa9 Zo\xc3\xab"), "Jos\xc3\xa9 Zo\xc3\xab");
  EXPECT_EQ(cleanCallerName(" \xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99\x1b[31m "), "李小龙");
  // A mark typed apart joins its letter; a zero-width character goes.
  EXPECT_EQ(cleanCallerName("Jose\xcc\x81\xe2\x80\x8b"), "Jos\xc3\xa9");
  // Bytes that are not UTF-8 make the whole name CP437, byte for byte.
  EXPECT_EQ(cleanCallerName("Jos\xc3\xa9 \x82"), "Jos\xc3\xa9 \x82");
  // Forty characters, not forty bytes.
  std::string accents;
  for (int i = 0; i < 45; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(cleanCallerName(accents), accents.substr(0, 80));
}

}  // namespace
}  // namespace qcar
