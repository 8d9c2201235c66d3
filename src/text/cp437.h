// Code page 437: the glyph of every byte, and the byte of a typed Unicode character.
#pragma once

#include <string>

namespace qcar {

/// How the terminal takes characters: CP437 bytes (BBS terminals) or UTF-8.
enum class Charset { Cp437, Utf8 };

/// The Unicode character that CP437 byte b shows as, control bytes as their glyphs (1 is U+263A).
char32_t cp437ToUnicode(unsigned char b);
/// The UTF-8 bytes of that character.
std::string cp437ToUtf8(unsigned char b);
/// The CP437 byte that shows this character, or -1 when CP437 has none.
int unicodeToCp437(char32_t c);

}  // namespace qcar
