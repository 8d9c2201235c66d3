// Tests of typed UTF-8 made CP437, a byte a character.
#include "text/typed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qcar {
namespace {

// Feeds whole strings, then single characters, through the conversion and compares the CP437 bytes
// that come out. The rows pin down how much input one question mark stands for: a sequence that
// begins well but is cut short gives a single mark, while one that goes wrong at its second byte
// gives a mark for each byte.
TEST(TypedText, Utf8BecomesOneCp437ByteACharacter) {
  const struct {
    const char* what;
    // Some literals are split after an escape because a hex escape takes all the hex digits that
    // follow it: "\xac5" would be read as one value too large for a char.
    std::string utf8, cp437;
  } cases[] = {
      {"ASCII", "John Q. Smith", "John Q. Smith"},
      {"control bytes stay for the caller to drop", "a\x1b[2J\r\n\x7f", "a\x1b[2J\r\n\x7f"},
      {"characters CP437 has", "Jos\xc3\xa9 Zo\xc3\xab \xe2\x94\x80\xce\xb1",
       "Jos\x82 Zo\x89 \xc4\xe0"},
      {"a character CP437 lacks", "\xe2\x82\xac" "5", "?5"},
      {"four bytes, which CP437 never has", "\xf0\x9f\x98\x80!", "?!"},
      {"glyphs only a control byte or DEL shows", "\xe2\x99\xaa\xe2\x8c\x82", "??"},
      {"a C1 control", "\xc2\x9b" "1m", "?1m"},
      {"a stray continuation byte", "\x82x", "?x"},
      {"a character cut by the end", "Bob\xc3", "Bob?"},
      {"a character cut by a byte, which is read afresh", "\xe2\x94" "A\xc3\xa9", "?A\x82"},
      {"leads that begin nothing", "\xc0\xaf\xff", "???"},
      {"an overlong form", "\xe0\x80\x80", "???"},
      {"a surrogate", "\xed\xa0\x80", "???"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(typedUtf8AsCp437(c.utf8), c.cp437) << c.what;
}

TEST(TypedText, ACharacterIsItsByteOrAQuestionMark) {
  EXPECT_EQ(typedCp437Byte(U'A'), 'A');
  EXPECT_EQ(typedCp437Byte(U'\u00E9'), '\x82');
  EXPECT_EQ(typedCp437Byte(U'\u2022'), '\xF9');  // the bullet that byte 7 shows too
  EXPECT_EQ(typedCp437Byte(U'\u20AC'), '?');
  EXPECT_EQ(typedCp437Byte(U'\u263A'), '?');  // shown by byte 1 only
}

}  // namespace
}  // namespace qcar
