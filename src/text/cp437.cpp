// The glyphs of code page 437, and the way back from any character to its byte or stand-in.
#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "text/char_width.h"
#include "text/composition.h"
#include "text/utf8.h"

namespace qcar {
namespace {

// Byte 0 shows as a blank: U+0000 could not be sent to a terminal as a glyph.
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    // 0x50
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    // 0x60
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    // 0x70
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters that keyboards and fonts send for the same glyph as a CP437 byte: the DOS font
// drew 0xE1 as both German sharp s and Greek beta, 0xE6 as micro and mu, and so on.
struct Alias {
  char32_t c;
  unsigned char byte;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // Greek beta
    {0x2211, 0xE4},  // n-ary summation
    {0x03BC, 0xE6},  // Greek mu
    {0x2126, 0xEA},  // Ohm sign
    {0x2205, 0xED},  // empty set
    {0x03D5, 0xED},  // Greek phi symbol
    {0x2208, 0xEE},  // element of
    {0x2022, 0xF9},  // bullet, also shown by byte 7
};

// What a BBS terminal is sent in place of a control byte it would obey: the nearest printable
// look-alike, else a middle dot.
constexpr unsigned char kControlLookAlikes[32] = {
    ' ', 250, 250, 250, 250, 250, 250, 249,  // blank, ☺ ☻ ♥ ♦ ♣ ♠, •
    254, 'o', 254, 250, 250, 250, 250, '*',  // ◘ ○ ◙, ♂ ♀ ♪ ♫, ☼
    '>', '<', '|', '!', 250, 250, 220, '|',  // ► ◄ ↕ ‼, ¶ §, ▬ ↨
    '^', 'v', '>', '<', 192, '-', '^', 'v',  // ↑ ↓ → ← ∟ ↔ ▲ ▼
};
constexpr unsigned char kDeleteLookAlike = 250;  // ⌂

// Readable ASCII for common characters that CP437 lacks, or has only as a control byte's
// glyph (which written into a message would end a line, the data or start a sequence).
// Sorted by character.
struct StandIn {
  char32_t c;
  const char* text;
};
constexpr StandIn kStandIns[] = {
    {0x00A0, " "},   {0x00A6, "|"},   {0x00A8, "\""},  {0x00A9, "(c)"},  {0x00AE, "(R)"},
    {0x00AF, "-"},   {0x00B3, "3"},   {0x00B4, "'"},   {0x00B8, ","},
    {0x00B9, "1"},   {0x00BE, "3/4"}, {0x00D0, "D"},   {0x00D7, "x"},    {0x00D8, "O"},
    {0x00DE, "Th"},  {0x00F0, "d"},   {0x00F8, "o"},   {0x00FE, "th"},   {0x0110, "D"},
    {0x0111, "d"},   {0x0126, "H"},   {0x0127, "h"},   {0x0131, "i"},    {0x0132, "IJ"},
    {0x0133, "ij"},  {0x0138, "k"},   {0x013F, "L"},   {0x0140, "l"},    {0x0141, "L"},
    {0x0142, "l"},   {0x0152, "OE"},  {0x0153, "oe"},  {0x0166, "T"},    {0x0167, "t"},
    {0x017F, "s"},   {0x02B9, "'"},   {0x02BA, "\""},  {0x02BB, "'"},    {0x02BC, "'"},
    {0x02C6, "^"},   {0x02C8, "'"},   {0x02DC, "~"},   {0x2000, " "},    {0x2001, " "},
    {0x2002, " "},   {0x2003, " "},   {0x2004, " "},   {0x2005, " "},    {0x2006, " "},
    {0x2007, " "},   {0x2008, " "},   {0x2009, " "},   {0x200A, " "},    {0x2010, "-"},
    {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},    {0x2015, "-"},
    {0x2016, "|"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, ","},    {0x201B, "'"},
    {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},   {0x2020, "+"},
    {0x2023, ">"},  {0x2024, "."},   {0x2025, ".."},   {0x2026, "..."},
    {0x2027, "-"},   {0x2028, " "},   {0x2029, " "},   {0x202F, " "},    {0x2030, "%."},
    {0x2032, "'"},   {0x2033, "\""},  {0x2039, "<"},   {0x203A, ">"},    {0x203C, "!!"},
    {0x2044, "/"},   {0x2047, "??"},  {0x2048, "?!"},  {0x2049, "!?"},   {0x205F, " "},
    {0x20AC, "EUR"}, {0x2116, "No"},  {0x2122, "(TM)"}, {0x2190, "<-"},  {0x2191, "^"},
    {0x2192, "->"},  {0x2193, "v"},   {0x2194, "<->"}, {0x21D0, "<="},   {0x21D2, "=>"},
    {0x21D4, "<=>"}, {0x2212, "-"},   {0x2215, "/"},   {0x2217, "*"},    {0x2223, "|"},
    {0x2236, ":"},   {0x223C, "~"},   {0x2260, "!="},  {0x226A, "<<"},   {0x226B, ">>"},
    {0x2605, "*"},   {0x2606, "*"},   {0x263A, ":-)"}, {0x263B, ":-)"},  {0x2665, "<3"},
    {0x2713, "v"},   {0x2714, "v"},   {0x2717, "x"},   {0x2718, "x"},    {0x3000, " "},
};

const char* standInOf(char32_t c) {
  const StandIn* end = std::end(kStandIns);
  const StandIn* found = std::lower_bound(std::begin(kStandIns), end, c,
                                          [](const StandIn& s, char32_t v) { return s.c < v; });
  return found != end && found->c == c ? found->text : nullptr;
}

// The ASCII character of one of its fullwidth forms, as East Asian keyboards type them; 0 for
// any other character.
char asciiOfFullwidth(char32_t c) {
  return c >= 0xFF01 && c <= 0xFF5E ? static_cast<char>(c - 0xFEE0) : '\0';
}

// Characters to bytes, sorted by character: a glyph that a printable byte shows wins over a
// control byte's, so that a typed bullet is 249 and not the bell; then the look-alikes; only
// what nothing else shows falls to bytes 1-31 (a typed "☺" is 1).
struct ByteOf {
  char32_t c;
  unsigned char byte;
};
const std::vector<ByteOf>& bytesOfCharacters() {
  static const std::vector<ByteOf> table = [] {
    std::vector<ByteOf> all;
    for (int b = 128; b < 256; ++b) all.push_back({kGlyphs[b], static_cast<unsigned char>(b)});
    all.push_back({kGlyphs[127], 127});
    for (const Alias& a : kAliases) all.push_back({a.c, a.byte});
    for (int b = 1; b < 32; ++b) all.push_back({kGlyphs[b], static_cast<unsigned char>(b)});
    // Stable: of two entries for one character the first stays, and the rest go.
    std::stable_sort(all.begin(), all.end(),
                     [](const ByteOf& x, const ByteOf& y) { return x.c < y.c; });
    all.erase(std::unique(all.begin(), all.end(),
                          [](const ByteOf& x, const ByteOf& y) { return x.c == y.c; }),
              all.end());
    return all;
  }();
  return table;
}

}  // namespace

char32_t cp437ToUnicode(unsigned char b) { return kGlyphs[b]; }

std::string cp437ToUtf8(unsigned char b) { return utf8Of(kGlyphs[b]); }

int unicodeToCp437(char32_t c) {
  // ASCII is the lower half of CP437, control codes included.
  if (c < 0x80) return static_cast<int>(c);
  const std::vector<ByteOf>& table = bytesOfCharacters();
  auto found = std::lower_bound(table.begin(), table.end(), c,
                                [](const ByteOf& e, char32_t v) { return e.c < v; });
  return found != table.end() && found->c == c ? found->byte : -1;
}

unsigned char printableCp437(unsigned char b) {
  if (b < 32) return kControlLookAlikes[b];
  if (b == 127) return kDeleteLookAlike;
  return b;
}

unsigned char cp437CellByte(char32_t c) {
  for (;;) {
    int byte = unicodeToCp437(c);
    if (byte >= 0) return printableCp437(static_cast<unsigned char>(byte));
    if (const char* standIn = standInOf(c)) return static_cast<unsigned char>(standIn[0]);
    if (char ascii = asciiOfFullwidth(c)) return static_cast<unsigned char>(ascii);
    c = baseCharacter(c);
    if (c == 0) return '?';
  }
}

void appendCp437(std::string& out, char32_t c) {
  for (;;) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      return;
    }
    if (const char* standIn = standInOf(c)) {
      out += standIn;
      return;
    }
    int byte = unicodeToCp437(c);
    if (byte >= 0) {
      out += static_cast<char>(printableCp437(static_cast<unsigned char>(byte)));
      return;
    }
    if (columnWidth(c) == 0) return;
    if (char ascii = asciiOfFullwidth(c)) {
      out += ascii;
      return;
    }
    c = baseCharacter(c);
    if (c == 0) {
      out += '?';
      return;
    }
  }
}

}  // namespace qcar
