// Finding the answered message's tagline in the reply's quotes and in the board's QUOTES.TXT.
#include "board/quoted_tagline.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "files/dos_path.h"
#include "files/file_opening.h"
#include "files/file_system.h"
#include "files/line_rules.h"
#include "text/charset.h"

namespace qcar {
namespace {

constexpr char kCtrlA = 1;   // Synchronet: an attribute code, with the byte after it
constexpr char kCtrlC = 3;   // WWIV: a colour code, with the byte after it
constexpr char kCtrlD = 4;   // WWIV: a line of control information (kludges, SEEN-BY)
constexpr char kEscape = 27;
constexpr std::string_view kTaglineStart = "... ";
// A message is read from its end, this much of it at most: a reply's quotes and the answered
// message are a few kilobytes, and no tagline stands a megabyte before a message's end.
constexpr off_t kMostMessageBytes = 1 << 20;

bool isBlank(char c) { return c == ' '; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// An escape sequence from its ESC: a CSI runs to its final byte; a terminal string (OSC, DCS,
// APC, PM, SOS) to its BEL or ST; any other takes one byte more.
std::size_t escapeLength(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i < text.size() && std::string_view("]P_^X").find(text[i]) != std::string_view::npos) {
    for (++i; i < text.size(); ++i) {
      if (text[i] == '\x07') return i + 1 - at;
      if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == '\\') return i + 2 - at;
    }
    return i - at;
  }
  if (i < text.size() && text[i] == '[') {
    for (++i; i < text.size(); ++i) {
      auto b = static_cast<unsigned char>(text[i]);
      if (b >= 0x40 && b <= 0x7E) return i + 1 - at;
      if (b < 0x20 || b > 0x3F) return i - at;  // not part of it: the sequence ends before
    }
    return i - at;
  }
  return std::min(text.size(), i + 1) - at;
}

// A FidoNet tearline, "---" alone or before a blank, and the "-+-" that Synchronet makes of one
// in a post.
bool isTearline(std::string_view text) {
  for (std::string_view tear : {"---", "-+-"}) {
    if (text == tear) return true;
    if (text.starts_with(tear) && text.size() > tear.size() && isBlank(text[tear.size()]))
      return true;
  }
  return false;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A WWIV control line, or a FidoNet kludge ("^AMSGID: ...", "^AVia ..."): a Ctrl-A, a word of
// letters and a colon or blank. A Ctrl-A before one letter is a Synchronet colour on text.
bool isControlLine(std::string_view raw) {
  if (raw.empty()) return false;
  if (raw.front() == kCtrlD) return true;
  if (raw.front() != kCtrlA) return false;
  std::size_t i = 1;
  while (i < raw.size() && isLetter(raw[i])) ++i;
  return i >= 3 && i < raw.size() && (raw[i] == ':' || raw[i] == ' ');
}

// The lines a board or a tosser puts after a message's text, and the lines of control
// information it keeps in it.
bool followsTheText(std::string_view raw, std::string_view text) {
  return isControlLine(raw) || trimmed(text).empty() || isTearline(text) ||
         text.starts_with(" * Origin:") || text.starts_with("SEEN-BY:");
}

std::string readMessageEnd(const std::string& path) {
  OpenedFile file(openExisting(path, O_RDONLY));
  if (file.fd() < 0) return "";
  struct stat st;
  if (fileSystem().openStatus(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  off_t from = st.st_size > kMostMessageBytes ? st.st_size - kMostMessageBytes : 0;
  std::string bytes(static_cast<std::size_t>(st.st_size - from), '\0');
  ssize_t got = readWholly(file.fd(), bytes.data(), bytes.size(), from);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

}  // namespace

std::string visibleText(std::string_view line) {
  const bool utf8 = lineCharset(line) == Charset::Utf8;
  std::string text;
  text.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    auto b = static_cast<unsigned char>(line[i]);
    if (b == kCtrlA || b == kCtrlC) {
      ++i;
    } else if (b == kEscape) {
      i += escapeLength(line, i) - 1;
    } else if (b == '\t') {
      text.push_back(' ');
    } else if (utf8 && b == 0xC2 && i + 1 < line.size() &&
               static_cast<unsigned char>(line[i + 1]) < 0xA0) {
      ++i;  // U+0080 to U+009F
    } else if (b >= 0x20 && b != 0x7F) {
      text.push_back(static_cast<char>(b));
    }
  }
  return text;
}

std::vector<std::size_t> quotePrefixLengths(std::string_view text) {
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0;;) {
    std::size_t j = i;
    while (j < text.size() && isBlank(text[j])) ++j;
    std::size_t initials = 0;
    while (j < text.size() && initials < kMostInitials && !isBlank(text[j]) && text[j] != '>') {
      ++j;
      ++initials;
    }
    if (j >= text.size() || text[j] != '>') break;
    while (j < text.size() && text[j] == '>') ++j;
    i = j;
    if (j < text.size() && !isBlank(text[j])) continue;  // "AB>JC> ": one prefix, not two
    while (j < text.size() && isBlank(text[j])) ++j;
    lengths.push_back(j);
  }
  return lengths;
}

std::size_t quotePrefixLength(std::string_view text) {
  std::vector<std::size_t> lengths = quotePrefixLengths(text);
  return lengths.empty() ? 0 : lengths.back();
}

std::optional<std::string> taglineShown(std::string_view text, std::string_view runPrefix) {
  text = trimmed(text);
  for (std::string_view start : {kTaglineStart, runPrefix}) {
    // A centred tag stands behind blanks, and a prefix's own blanks in front go with them; the
    // blank at its end stays, so that "...and so" is no tagline.
    while (!start.empty() && isBlank(start.front())) start.remove_prefix(1);
    if (start.empty() || !text.starts_with(start)) continue;
    std::string_view tagline = trimmed(text.substr(start.size()));
    // Centred, a tag stands between two prefixes: "... A quip ...".
    std::string closing = " " + std::string(trimmed(start));
    if (tagline.size() > closing.size() &&
        tagline.substr(tagline.size() - closing.size()) == closing)
      tagline = trimmed(tagline.substr(0, tagline.size() - closing.size()));
    if (!tagline.empty()) return std::string(tagline);
  }
  return std::nullopt;
}

std::optional<std::string> lastQuotedTagline(const std::vector<std::string>& messageLines,
                                             std::string_view runPrefix) {
  for (auto line = messageLines.rbegin(); line != messageLines.rend(); ++line) {
    if (isControlLine(*line)) continue;
    std::string text = visibleText(*line);
    // Shortest first: a prefix such as "-=> " looks like one more quote mark.
    for (std::size_t quote : quotePrefixLengths(text)) {
      if (std::optional<std::string> tagline =
              taglineShown(std::string_view(text).substr(quote), runPrefix))
        return tagline;
    }
  }
  return std::nullopt;
}

std::optional<std::string> taglineOfMessage(const std::vector<std::string>& answeredLines,
                                            std::string_view runPrefix) {
  for (auto line = answeredLines.rbegin(); line != answeredLines.rend(); ++line) {
    std::string text = visibleText(*line);
    if (followsTheText(*line, text)) continue;
    if (quotePrefixLength(text) != 0) return std::nullopt;  // the answered message quoted it
    return taglineShown(text, runPrefix);
  }
  return std::nullopt;
}

std::optional<std::string> answeredTagline(const std::string& messagePath,
                                           std::string_view runPrefix) {
  if (std::optional<std::string> quoted =
          lastQuotedTagline(linesOf(readMessageEnd(messagePath)), runPrefix))
    return quoted;
  std::optional<std::string> answered = regularFileMatching(folderOf(messagePath), kQuotesFileName);
  if (!answered) return std::nullopt;
  return taglineOfMessage(linesOf(readMessageEnd(*answered)), runPrefix);
}

}  // namespace qcar
