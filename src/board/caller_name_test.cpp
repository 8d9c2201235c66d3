// Tests of the caller's name as --caller gives it: printable bytes, UTF-8 decoded, 40 at most.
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
      {"UTF-8 bytes stay bytes", "Jos\xc3\xa9", "Jos\xc3\xa9"},
      {"cut at 40", std::string(50, 'a'), std::string(40, 'a')},
      {"cut at 40, then the blank", std::string(39, 'a') + "  bc", std::string(39, 'a')},
      {"blanks in front do not count", "   " + std::string(40, 'b') + "c", std::string(40, 'b')},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanCallerName(c.given, Charset::Cp437), c.kept) << c.what;
}

TEST(CallerName, Utf8IsDecodedAsTypedKeysAre) {
  EXPECT_EQ(cleanCallerName("Jos\xc3\xa9 Zo\xc3\xab", Charset::Utf8), "Jos\x82 Zo\x89");
  // A character CP437 lacks, a cut letter and a byte that begins none.
  EXPECT_EQ(cleanCallerName("\xe2\x82\xac" "uro", Charset::Utf8), "?uro");
  EXPECT_EQ(cleanCallerName("Bob\xc3", Charset::Utf8), "Bob?");
  EXPECT_EQ(cleanCallerName("\x82x", Charset::Utf8), "?x");
  // Forty bytes once decoded, not forty before.
  std::string accents;
  for (int i = 0; i < 45; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(cleanCallerName(accents, Charset::Utf8), std::string(40, '\x82'));
}

}  // namespace
}  // namespace qcar
