// The two character sets of tagline files, terminals and messages, and the way between them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qcar {

/// How a text's bytes stand for characters: CP437 (one byte each, the DOS set) or UTF-8.
enum class Charset { Cp437, Utf8 };

/// The charset of one line of a tagline file (or of any text taken whole): UTF-8 when it is
/// well-formed UTF-8 holding a character of two bytes or more, else CP437, ASCII included.
Charset lineCharset(std::string_view line);
/// The charset a text's bytes tell: as lineCharset for a text with a byte of 128 or more;
/// nothing for plain ASCII, which is both.
std::optional<Charset> textCharset(std::string_view text);

/// The text's characters: a CP437 byte is its glyph (control bytes as the controls they are,
/// so that the way back gives the same bytes); UTF-8 as it decodes, a byte that begins no
/// character being U+FFFD.
std::u32string decodeText(std::string_view text, Charset charset);
/// The characters as bytes of a charset: UTF-8 as they are, CP437 as convertText makes them.
std::string encodeText(std::u32string_view characters, Charset charset);
/// The text in another charset, losing nothing the other can hold. CP437 to UTF-8: every byte
/// becomes its glyph (byte 1 "☺", byte 27 "←"), CR and LF staying line ends. UTF-8 to CP437:
/// combining marks join their letters; every character CP437 has becomes its byte; a common
/// one it lacks becomes a readable ASCII stand-in (curly quotes straight, dashes "-", "…"
/// "...", "€" "EUR", a letter with an accent CP437 lacks its plain letter); zero-width
/// characters and marks that join nothing go; anything else becomes "?". No control byte comes
/// of a character that is not one. The same charset gives the text unchanged.
std::string convertText(std::string_view text, Charset from, Charset to);

/// The characters a terminal shows for a text, one or two columns each: CP437 bytes as their
/// glyphs, UTF-8 with combining marks joined to their letters (or dropped where the letter has
/// no precomposed form), zero-width and format characters dropped, ASCII controls as their
/// CP437 glyphs, line and paragraph separators as blanks, and C1 controls and characters this
/// Unicode does not know as U+FFFD. CR, LF and BEL stay themselves, for the printer to act on.
std::u32string shownCharacters(std::string_view text, Charset charset);
/// The columns a text takes on the screen, in its charset.
std::size_t textColumns(std::string_view text, Charset charset);

}  // namespace qcar
