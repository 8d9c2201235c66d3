// Combining marks and the precomposed letters that hold them.
#pragma once

#include <string>

namespace qcar {

/// The character that a letter and a combining mark after it make together ("e" and U+0301
/// make "é", Hangul jamo make their syllable); 0 when Unicode composes none.
char32_t composedCharacter(char32_t base, char32_t mark);
/// The character a precomposed one is made from, its last mark taken off ("ǘ" gives "ü", "ü"
/// gives "u"); 0 for a character that is not precomposed.
char32_t baseCharacter(char32_t composed);
/// Joins every combining mark to the character before it where a precomposed form exists, one
/// mark after another ("e", U+0302, U+0301 make "ế"); a mark that cannot join stays as it is.
void composeMarks(std::u32string& characters);

}  // namespace qcar
