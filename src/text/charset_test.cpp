// Tests of the charsets of lines and texts: telling them apart, converting each way, and what
// the screen is given of them.
#include "text/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "text/char_width.h"
#include "text/utf8.h"

namespace qcar {
namespace {

TEST(Charset, Utf8ToCp437LosesNothingCp437CanHold) {
  struct Row {
    std::string utf8;
    std::string cp437;
  };
  const Row rows[] = {
      {"plain", "plain"},
      {"café olé", "caf\x82 ol\x82"},
      {"½ ¼ ° ± ² ÷ ¿ ¡ « »", "\xab \xac \xf8 \xf1 \xfd \xf6 \xa8 \xad \xae \xaf"},
      {"┌─┐│└┘╔═╗", "\xda\xc4\xbf\xb3\xc0\xd9\xc9\xcd\xbb"},
      {"α ß Γ π Σ σ µ τ Φ Θ Ω δ", "\xe0 \xe1 \xe2 \xe3 \xe4 \xe5 \xe6 \xe7 \xe8 \xe9 \xea \xeb"},
      {"Grüße aus Köln", "Gr\x81\xe1" "e aus K\x94ln"},
      // Stand-ins for the common characters CP437 lacks.
      {"\u201cHi\u201d \u2018there\u2019", "\"Hi\" 'there'"},
      {"a \u2013 b \u2014 c", "a - b - c"},
      {"wait\u2026", "wait..."},
      {"no\u00a0break", "no break"},
      {"5 €", "5 EUR"},
      {"© ® ™", "(c) (R) (TM)"},
      {"Ångström, À la carte, Èlan", "\x8fngstr\x94m, A la carte, Elan"},
      {"Œuvre, Łódź, Øre", "OEuvre, L\xa2" "dz, Ore"},
      {"ＡＢＣ！", "ABC!"},
      // Combining marks join their letters; one that joins nothing goes.
      {"cafe\u0301", "caf\x82"},
      {"q\u0301", "q"},
      {"zero\u200bwidth\ufeff", "zerowidth"},
      // A glyph CP437 shows only by a control byte never becomes that byte: a CR, LF, Ctrl-Z or
      // Esc in a message would end a line, the data, or start a sequence.
      {"a → b ← c ♪ ◙", "a -> b <- c \xfa \xfe"},
      {"☺ ♥", ":-) <3"},
      // Anything else.
      {"日本 😀 Ж", "?? ? ?"},
      // ASCII controls are text bytes in both charsets.
      {"tab\there", "tab\there"},
  };
  for (const Row& r : rows) EXPECT_EQ(convertText(r.utf8, Charset::Utf8, Charset::Cp437), r.cp437)
      << r.utf8;
}

TEST(Charset, Cp437ToUtf8GivesEveryByteItsGlyph) {
  EXPECT_EQ(convertText("caf\x82 \xab \xda\xc4\xbf", Charset::Cp437, Charset::Utf8),
            "café ½ ┌─┐");
  EXPECT_EQ(convertText("\x01\x1b\x1a\x7f\xff", Charset::Cp437, Charset::Utf8),
            "☺←→⌂\u00a0");
  EXPECT_EQ(convertText("one\r\ntwo\r", Charset::Cp437, Charset::Utf8), "one\r\ntwo\r");
  for (int b = 32; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    std::string utf8 = convertText(byte, Charset::Cp437, Charset::Utf8);
    EXPECT_TRUE(b < 0x80 || isUtf8Text(utf8)) << b;
    // Every printable byte but the no-break space comes back as itself.
    if (b != 0xFF && b != 0x7F) {
      EXPECT_EQ(convertText(utf8, Charset::Utf8, Charset::Cp437), byte) << b;
    }
  }
}

TEST(Charset, TheSameCharsetKeepsEveryByte) {
  std::string cp437 = "\x01\x1b caf\x82 \xc3\xa9?";
  EXPECT_EQ(convertText(cp437, Charset::Cp437, Charset::Cp437), cp437);
  std::string utf8 = "cafe\u0301 \u200b";
  EXPECT_EQ(convertText(utf8, Charset::Utf8, Charset::Utf8), utf8);
  EXPECT_EQ(encodeText(decodeText(cp437, Charset::Cp437), Charset::Cp437), cp437);
}

TEST(Charset, LineCharsetIsTheLineRule) {
  EXPECT_EQ(lineCharset("plain"), Charset::Cp437);
  EXPECT_EQ(lineCharset("caf\x82"), Charset::Cp437);
  EXPECT_EQ(lineCharset("café"), Charset::Utf8);
}

TEST(Charset, TheScreenGetsCharactersOfOneOrTwoColumns) {
  struct Row {
    std::string utf8;
    std::u32string shown;
    std::size_t columns;
  };
  const Row rows[] = {
      {"café", U"café", 4},
      {"cafe\u0301", U"café", 4},
      {"e\u0302\u0301", U"ế", 1},
      {"q\u0301x", U"qx", 2},                  // no precomposed form: the mark goes
      {"\u0301lone", U"lone", 4},              // nothing before it
      {"a\u200bb\u200dc\ufe0fd", U"abcd", 4},  // zero-width and format characters
      {"\u202eevil", U"evil", 4},              // a direction override
      {"日本語", U"日本語", 6},
      {"x😀y", U"x😀y", 4},
      {"\x01\x1b", U"☺←", 2},                   // ASCII controls show as their glyphs
      {"\xc2\x85", U"\uFFFD", 1},              // a C1 control
      {"\U000e0001", U"", 0},                  // a tag character: format
      {"\U0010fffd", U"\U0010fffd", 1},        // private use passes
      {"\U0003fffd", U"\U0003fffd", 2},        // the ideographs' plane
      {"\U000dffff", U"\uFFFD", 1},            // unknown
      {"a\u2028b", U"a b", 3},
      {"one\r\ntwo\a", U"one\r\ntwo\a", 9},    // the printer's controls stay
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.utf8);
    EXPECT_EQ(shownCharacters(r.utf8, Charset::Utf8), r.shown);
    EXPECT_EQ(textColumns(r.utf8, Charset::Utf8), r.columns);
  }
  EXPECT_EQ(shownCharacters("\x01\xc4\r", Charset::Cp437), U"☺─\r");
  EXPECT_EQ(textColumns("\xc3\xa9", Charset::Cp437), 2u);
}

TEST(CharWidth, WidthsAsTerminalsDrawThem) {
  struct Row {
    char32_t c;
    int width;
  };
  const Row rows[] = {
      {U'A', 1},    {U'é', 1},      {U'─', 1},      {U'α', 1},     {0x00AD, 0},
      {0x0301, 0},  {0x200B, 0},    {0xFE0F, 0},    {U'日', 2},    {U'한', 2},
      {U'Ａ', 2},   {0x3000, 2},    {U'😀', 2},     {U'❤', 1},     {0x0085, -1},
      {0x0378, -1}, {0xDFFF, -1},   {0x1160, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(columnWidth(r.c), r.width) << std::hex << static_cast<unsigned>(r.c);
}

}  // namespace
}  // namespace qcar
