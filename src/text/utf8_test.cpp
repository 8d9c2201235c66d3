// Tests of UTF-8 decoding: well-formed characters, every way a byte can fail to be one, and
// what makes a line UTF-8.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qcar {
namespace {

TEST(Utf8, DecodesWellFormedCharactersAndRefusesTheRest) {
  struct Row {
    std::string bytes;
    char32_t value;
    std::size_t length;
    bool valid;
  };
  const Row rows[] = {
      {"A", U'A', 1, true},
      {"\xc3\xa9", U'é', 2, true},
      {"\xe2\x80\x94", U'—', 3, true},
      {"\xf0\x9f\x98\x80", U'😀', 4, true},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4, true},
      {"\xc3", 0xC3, 1, false},              // cut short by the end
      {"\xc3" "A", 0xC3, 1, false},          // cut short by a byte that cannot continue it
      {"\xa9", 0xA9, 1, false},              // a stray continuation byte
      {"\xc0\xaf", 0xC0, 1, false},          // overlong "/"
      {"\xe0\x80\xaf", 0xE0, 1, false},      // overlong in three bytes
      {"\xed\xa0\x80", 0xED, 1, false},      // a surrogate
      {"\xf4\x90\x80\x80", 0xF4, 1, false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 0xF5, 1, false},
      {"\xff", 0xFF, 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bytes);
    Utf8Char c = utf8At(r.bytes, 0);
    EXPECT_EQ(c.valid, r.valid);
    EXPECT_EQ(c.length, r.length);
    if (r.valid) {
      EXPECT_EQ(c.value, r.value);
      EXPECT_EQ(utf8Of(r.value), r.bytes);
    }
  }
  EXPECT_EQ(utf8Of(0xD800), "\xef\xbf\xbd");
}

TEST(Utf8, ALineIsUtf8OnlyWhenWellFormedWithAMultiByteCharacter) {
  struct Row {
    std::string line;
    bool utf8;
  };
  const Row rows[] = {
      {"", false},
      {"Plain ASCII, the common line.", false},
      {"Ça va, à bientôt, naïve café", true},
      {"caf\x82", false},                          // CP437 é
      {"\xda\xc4\xc4\xbf", false},                 // CP437 box drawing
      {"na\xc3\xafve and caf\x82", false},         // one UTF-8 letter, one CP437 byte
      {"\xe2\x80\x9cquoted\xe2\x80\x9d", true},
      {"cut \xe2\x80", false},
  };
  for (const Row& r : rows) EXPECT_EQ(isUtf8Text(r.line), r.utf8) << r.line;
}

}  // namespace
}  // namespace qcar
