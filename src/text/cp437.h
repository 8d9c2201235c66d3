// Code page 437 both ways: the glyph of every byte, and the byte (or the stand-in) of every
// character.
#pragma once

#include <string>

#include "text/charset.h"

namespace qcar {

/// The Unicode character that CP437 byte b shows as, control bytes as their glyphs (1 is U+263A).
char32_t cp437ToUnicode(unsigned char b);
/// The UTF-8 bytes of that character.
std::string cp437ToUtf8(unsigned char b);
/// The CP437 byte that shows this character, or -1 when CP437 has none.
int unicodeToCp437(char32_t c);

/// What a terminal that takes CP437 bytes is sent for a control byte's glyph (0-31, 127): a
/// printable look-alike, which it cannot take as a command; every other byte as itself.
unsigned char printableCp437(unsigned char b);
/// The one byte a CP437 terminal is sent for a character in one cell: its byte (control
/// bytes as their look-alikes), else the first byte of its stand-in, else "?".
unsigned char cp437CellByte(char32_t c);
/// Appends a character to CP437 text: ASCII, controls included, as itself; a character CP437
/// has as its byte; one it has only as a control byte's glyph, or lacks, as its stand-in
/// (an arrow "->", a curly quote a straight one, "…" "...", "€" "EUR", a no-break space a
/// blank, a letter with an accent CP437 lacks its plain letter); a zero-width character or
/// a mark as nothing; anything else as "?".
void appendCp437(std::string& out, char32_t c);

}  // namespace qcar
