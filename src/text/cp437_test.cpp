// Tests of the CP437 table: glyphs, their UTF-8 form and the way back.
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qcar {
namespace {

// Decodes one UTF-8 character that fills the whole text, or returns U+FFFF.
char32_t decodeUtf8(const std::string& s) {
  auto lead = static_cast<unsigned char>(s[0]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (s.size() != length) return 0xFFFF;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFF;
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

TEST(Cp437, GlyphsOfTheWholeCodePage) {
  struct Row {
    unsigned char byte;
    char32_t glyph;
  };
  const Row rows[] = {
      {0, U' '},       {1, U'☺'},   {2, U'☻'},   {3, U'♥'},   {7, U'•'},   {8, U'◘'},
      {10, U'◙'},      {13, U'♪'},  {21, U'§'},  {26, U'→'},  {27, U'←'},  {31, U'▼'},
      {32, U' '},      {65, U'A'},  {126, U'~'}, {127, U'⌂'}, {128, U'Ç'}, {130, U'é'},
      {155, U'¢'},     {158, U'₧'}, {169, U'⌐'}, {176, U'░'}, {179, U'│'}, {201, U'╔'},
      {219, U'█'},     {224, U'α'}, {225, U'ß'}, {227, U'π'}, {236, U'∞'}, {249, U'∙'},
      {250, U'·'},     {251, U'√'}, {252, U'ⁿ'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.byte));
    EXPECT_EQ(cp437ToUnicode(r.byte), r.glyph);
  }
}

TEST(Cp437, EveryByteHasADistinctPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    char32_t c = cp437ToUnicode(static_cast<unsigned char>(b));
    EXPECT_GE(c, U' ') << b;
    EXPECT_FALSE(c >= 0x7F && c < 0xA0) << b;  // no C1 control either
    EXPECT_TRUE(seen.insert(c).second) << b << " repeats a glyph";
  }
}

TEST(Cp437, Utf8FormIsTheGlyphAndHoldsNoControlByte) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string utf8 = cp437ToUtf8(static_cast<unsigned char>(b));
    EXPECT_EQ(decodeUtf8(utf8), cp437ToUnicode(static_cast<unsigned char>(b)));
    for (unsigned char byte : utf8) EXPECT_GE(byte, 32);
  }
  EXPECT_EQ(cp437ToUtf8(27), "\xe2\x86\x90");
  EXPECT_EQ(cp437ToUtf8(130), "\xc3\xa9");
  EXPECT_EQ(cp437ToUtf8(0), " ");
}

TEST(Cp437, UnicodeFindsItsByteBack) {
  for (int b = 32; b < 256; ++b)
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<unsigned char>(b))), b);
  // Glyphs shown only by a control byte come back as that byte.
  EXPECT_EQ(unicodeToCp437(U'☺'), 1);
  EXPECT_EQ(unicodeToCp437(U'▼'), 31);
  // The bullet of byte 7 is typed as the bullet of 249, not as the bell.
  EXPECT_EQ(unicodeToCp437(U'•'), 249);
  // Look-alikes that the DOS font drew with one glyph.
  EXPECT_EQ(unicodeToCp437(U'β'), 225);
  EXPECT_EQ(unicodeToCp437(U'µ'), 230);
  EXPECT_EQ(unicodeToCp437(U'μ'), 230);
  // ASCII is itself.
  EXPECT_EQ(unicodeToCp437(U'A'), 65);
  EXPECT_EQ(unicodeToCp437(U' '), 32);
  // None.
  EXPECT_EQ(unicodeToCp437(U'€'), -1);
  EXPECT_EQ(unicodeToCp437(0x85), -1);
  EXPECT_EQ(unicodeToCp437(0x1F600), -1);
}

}  // namespace
}  // namespace qcar
