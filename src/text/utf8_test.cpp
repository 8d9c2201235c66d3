// Tests of the UTF-8 rules and of UTF-8 text made CP437.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qcar {
namespace {

TEST(Utf8, TextBecomesCp437) {
  const struct {
    const char* what;
    std::string utf8, cp437;
  } cases[] = {
      {"ASCII", "John Q. Smith", "John Q. Smith"},
      {"control bytes stay for the caller to drop", "a\x1b[2J\r\n\x7f", "a\x1b[2J\r\n\x7f"},
      {"letters CP437 has", "Jos\xc3\xa9 Zo\xc3\xab \xe2\x94\x80\xce\xb1", "Jos\x82 Zo\x89 \xc4\xe0"},
      {"a letter CP437 lacks", "\xe2\x82\xac" "5", "?5"},
      {"four bytes, which CP437 never has", "\xf0\x9f\x98\x80!", "?!"},
      {"a glyph only a control byte shows", "\xe2\x99\xaa\xe2\x8c\x82", "??"},
      {"a C1 control", "\xc2\x9b" "1m", "?1m"},
      {"a stray continuation byte", "\x82x", "?x"},
      {"a letter cut by the end", "Bob\xc3", "Bob?"},
      {"a letter cut by a byte, read afresh", "\xe2\x94" "A\xc3\xa9", "?A\x82"},
      {"a lead that begins no letter", "\xc0\xaf\xff", "???"},
      {"an overlong form", "\xe0\x80\x80", "???"},
      {"a surrogate", "\xed\xa0\x80", "???"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToCp437(c.utf8), c.cp437) << c.what;
}

TEST(Utf8, LettersOneByteAtATime) {
  EXPECT_EQ(utf8Length(0x41), 0u);
  EXPECT_EQ(utf8Length(0xC3), 2u);
  EXPECT_EQ(utf8Length(0xE2), 3u);
  EXPECT_EQ(utf8Length(0xF0), 4u);
  EXPECT_EQ(utf8Length(0xC1), 0u);
  EXPECT_EQ(utf8Length(0xF5), 0u);
  EXPECT_TRUE(utf8Continues("\xe2", 0x94));
  EXPECT_FALSE(utf8Continues("\xe0", 0x9F));  // overlong
  EXPECT_FALSE(utf8Continues("\xe2", 'A'));
  EXPECT_EQ(utf8Value("\xc3\xa9"), U'\u00E9');
  EXPECT_EQ(utf8Value("\xf0\x9f\x98\x80"), U'\U0001F600');
  EXPECT_EQ(cp437ByteFor(U'\u00E9'), '\x82');
  EXPECT_EQ(cp437ByteFor(U'\u20AC'), '?');
  EXPECT_EQ(cp437ByteFor(U'\u263A'), '?');  // shown by byte 1 only
}

}  // namespace
}  // namespace qcar
