// The tagline of the message being answered: the last line the reply quotes that begins, after
// its quote prefix, with "... " or the run's own prefix; else the answered message itself, as
// the board leaves it beside the reply (QUOTES.TXT), at the line before its tearline.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qcar {

/// The file Synchronet (in the node folder) and WWIV (in the node's temp folder) write the
/// answered message to, beside the message file that the editor is given.
inline constexpr const char* kQuotesFileName = "QUOTES.TXT";

/// A line as its reader sees it, with nothing in it that could reach a terminal or a file as a
/// control: the boards' colour codes (Synchronet's Ctrl-A and WWIV's Ctrl-C, each with the byte
/// after it) and escape sequences go whole, a tab is a blank, every other control byte goes, and
/// in a UTF-8 line so do the C1 controls.
std::string visibleText(std::string_view line);

/// How many bytes of the text are its quote prefix, or 0 when it has none: quote marks, each
/// ">" or a run of them, behind the quoted author's initials (up to kMostInitials bytes without
/// a blank) or nothing, with blanks before them, followed by a blank or the text's end: "> ",
/// ">> ", "> > ", " JC> ", "JC>> ", " AB>JC> ". The blanks after it belong to it.
std::size_t quotePrefixLength(std::string_view text);
/// Every length that the text's quote prefix may have, shortest first: a reply's "> -=> x"
/// quotes "-=> x" or "x".
std::vector<std::size_t> quotePrefixLengths(std::string_view text);
/// The most bytes a quoted author's initials take before a ">".
inline constexpr std::size_t kMostInitials = 8;

/// The tagline that a text (without any quote prefix) shows: what follows "... ", or the run's
/// prefix, after any blanks the text starts with, without blanks at either end and without the
/// second prefix that closes a centred tag ("... A quip ..."). Nothing for a
/// text of another shape or an empty tagline. The run's prefix is the one written, "NO" and the
/// centring accent already dropped; empty for none.
std::optional<std::string> taglineShown(std::string_view text, std::string_view runPrefix);

/// The reply's last quoted line that shows a tagline, as taglineShown gives it.
std::optional<std::string> lastQuotedTagline(const std::vector<std::string>& messageLines,
                                             std::string_view runPrefix);
/// The tagline of a message given whole (QUOTES.TXT): its last line of text, unquoted, when it
/// shows a tagline; blank lines, tearlines, origin lines, SEEN-BY lines and the boards' control
/// lines after it aside.
std::optional<std::string> taglineOfMessage(const std::vector<std::string>& answeredLines,
                                            std::string_view runPrefix);

/// The answered message's tagline for the message file at this native path: the reply's last
/// quoted tagline, else the tagline of the QUOTES.TXT beside it (its name in any letter case).
/// Nothing when neither shows one; a file that cannot be read shows none.
std::optional<std::string> answeredTagline(const std::string& messagePath,
                                           std::string_view runPrefix);

}  // namespace qcar
