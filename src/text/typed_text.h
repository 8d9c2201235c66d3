// What a person types, or gives as the caller's name, in UTF-8 made CP437: one byte a
// character, as the key decoder and the name's cleaning both take it.
#pragma once

#include <string>
#include <string_view>

namespace qcar {

/// The byte a character that comes in as text is kept as: its CP437 byte; "?" when CP437 has
/// none, or when only a control byte or DEL shows it ("♪" is 13, "⌂" 127), which would be
/// taken for Enter, Backspace or Esc.
char typedCp437Byte(char32_t c);

/// UTF-8 text as CP437, one byte a character: ASCII as it is, control bytes included; each
/// other character as typedCp437Byte gives it; "?" for each byte that begins no character and
/// for each character cut short (the byte that cut it is read afresh), as the key decoder
/// counts them.
std::string typedUtf8AsCp437(std::string_view text);

}  // namespace qcar
