// The one charset of the block that THETAG.TXT holds and the message gets.
#pragma once

#include <optional>
#include <string>

#include "text/charset.h"

namespace qcar {

/// What decides the block's charset, strongest first.
struct CharsetClues {
  /// --tag-charset.
  std::optional<Charset> asked;
  /// The message's own text, when its bytes tell.
  std::optional<Charset> message;
  /// The charset the BBS names for the message (Synchronet's MSGINF line 8: what the editor is
  /// set up for), which decides for a message of plain ASCII.
  std::optional<Charset> board;
  /// What the terminal takes: CP437 is a BBS's caller.
  Charset terminal = Charset::Cp437;
};

/// The block's charset: the one asked for; else the message's own; else the board's; else
/// CP437 when the terminal is CP437; else the block's own text's (ownCharset).
Charset chooseBlockCharset(const CharsetClues& clues, Charset ownCharset);

/// The charset the block's own text is in: the tagline's when it is not plain ASCII; else that
/// of the first text among the others (the caller's name when the tag puts it in, the prefix,
/// the header lines, the origin line) that is not; else CP437, which plain ASCII also is.
Charset blockOwnCharset(const std::string& tag);

/// The block's charset for this run and this tag, from the run state and the settings.
Charset blockCharset(const std::string& tag);

}  // namespace qcar
