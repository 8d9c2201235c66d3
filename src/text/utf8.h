// UTF-8 into characters, and text from a UTF-8 source into CP437 bytes: the rules of a
// well-formed letter, shared by the key decoder and the caller's name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qcar {

/// How many bytes a UTF-8 letter with this lead byte has; 0 for a byte that cannot lead one.
std::size_t utf8Length(unsigned char lead);
/// Whether b may follow the bytes begun (one or more) of a well-formed UTF-8 letter: overlong
/// forms, surrogates and values past U+10FFFF are turned away at their second byte.
bool utf8Continues(std::string_view begun, unsigned char b);
/// The character of one whole, well-formed letter.
char32_t utf8Value(std::string_view letter);

/// The byte that a character coming in as text (typed, or in the caller's name) is kept as:
/// its CP437 byte; "?" when CP437 has none, or when only a control byte or DEL shows it ("♪" is
/// 13, "⌂" 127), which would be taken for Enter, Backspace or Esc.
char cp437ByteFor(char32_t c);

/// UTF-8 text as CP437: ASCII as it is, control bytes included; each letter as cp437ByteFor
/// gives it; "?" for each byte that begins no letter and for each letter cut short (the byte
/// that cut it is read afresh).
std::string utf8ToCp437(std::string_view text);

}  // namespace qcar
