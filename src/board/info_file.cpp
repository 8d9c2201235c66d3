// Info files of BBS message editors: one line of MSGINF or EDITOR.INF, read as bytes.
#include "board/info_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "board/caller_name.h"
#include "files/dos_path.h"
#include "files/file_opening.h"
#include "files/file_system.h"
#include "files/line_rules.h"
#include "text/letter_case.h"

namespace qcar {
namespace {

// An info file is a few short lines; nothing past this is read.
constexpr std::size_t kMostInfoBytes = 4096;

struct InfoKind {
  const char* name;
  std::size_t line;  // 1-based
  bool wwivCapitals;
};
constexpr InfoKind kMsgInf{"MSGINF", 1, false};
constexpr InfoKind kEditorInf{"EDITOR.INF", 4, true};

// WWIV keeps names in capitals and shows them with a capital at the start of each word and
// after "-" or ".", the rest small.
std::string asWwivShowsIt(std::string name) {
  for (char c : name)
    if (c >= 'a' && c <= 'z') return name;  // not WWIV's capitals: kept as written
  char last = ' ';
  for (char& c : name) {
    bool capital = last == ' ' || last == '-' || last == '.';
    last = c;
    if (!capital) c = lowerCasedByte(c);
  }
  return name;
}

// The first regular file of that name in the folder, in any letter case: the line it holds,
// or an empty one when it cannot be read. Nothing when there is no such file.
std::optional<std::string> lineOfInfoFile(const std::string& folder, const InfoKind& kind,
                                          std::size_t lineNumber) {
  std::optional<std::string> path = regularFileMatching(folder, kind.name);
  if (!path) return std::nullopt;
  OpenedFile file(openExisting(*path, O_RDONLY));
  if (file.fd() < 0) return "";
  std::string bytes(kMostInfoBytes, '\0');
  ssize_t got = readWholly(file.fd(), bytes.data(), bytes.size(), 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::vector<std::string> lines = linesOf(bytes);
  return lines.size() >= lineNumber ? lines[lineNumber - 1] : "";
}

// The places an info file for this message is looked for, in order, and the kinds it may be.
struct InfoPlaces {
  std::vector<std::string> folders;
  std::vector<InfoKind> kinds;
};

InfoPlaces placesFor(const std::string& messagePath) {
  std::string base = namePart(messagePath);
  std::string folder = folderPart(messagePath).empty() ? "" : folderOf(messagePath);
  InfoPlaces places;
  if (upperCased(base) == "MSGTMP")
    places.kinds = {kMsgInf};
  else if (upperCased(base) == "INPUT.MSG")
    places.kinds = {kEditorInf};
  else
    places.kinds = {kMsgInf, kEditorInf};
  // Synchronet keeps its info files in the node folder, where the editor runs, and a WWIV-style
  // message in the node's temp folder below it.
  places.folders = {folder, std::string()};
  return places;
}

}  // namespace

std::string infoFileCallerName(const std::string& messagePath) {
  InfoPlaces places = placesFor(messagePath);
  for (const std::string& place : places.folders) {
    for (const InfoKind& kind : places.kinds) {
      std::optional<std::string> line = lineOfInfoFile(place, kind, kind.line);
      if (!line) continue;
      std::string name = cleanCallerName(*line);
      return kind.wwivCapitals ? asWwivShowsIt(name) : name;
    }
  }
  return "";
}

void takeCallerNameFromInfoFile(const std::string& messagePath) {
  setInfoFileCallerName("");
  if (!messagePath.empty() && callerName().empty())
    setInfoFileCallerName(infoFileCallerName(messagePath));
}

std::optional<Charset> infoFileCharset(const std::string& messagePath) {
  constexpr std::size_t kCharsetLine = 8;
  InfoPlaces places = placesFor(messagePath);
  for (const std::string& place : places.folders) {
    for (const InfoKind& kind : places.kinds) {
      // The info file that gives the name is the one that may name the charset.
      std::optional<std::string> line = lineOfInfoFile(place, kind, kCharsetLine);
      if (!line) continue;
      if (std::string_view(kind.name) != kMsgInf.name) return std::nullopt;
      std::string named = upperCased(*line);
      named.erase(named.find_last_not_of(' ') + 1);
      named.erase(0, std::min(named.find_first_not_of(' '), named.size()));
      if (named == "UTF-8" || named == "UTF8") return Charset::Utf8;
      if (named == "CP437") return Charset::Cp437;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace qcar
