// Info files of BBS message editors: MSGINF or EDITOR.INF beside the message, read once as bytes.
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
#include "system/run_state.h"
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

// An info file found for a message: its kind and its lines, none when it cannot be read.
struct InfoFile {
  InfoKind kind;
  std::vector<std::string> lines;
  // Line n (1-based), or an empty one where the file has fewer.
  std::string line(std::size_t n) const { return lines.size() >= n ? lines[n - 1] : ""; }
};

// The first regular file of this kind in the folder, in any letter case, read; nothing when
// there is no such file.
std::optional<InfoFile> readInfoFile(const std::string& folder, const InfoKind& kind) {
  std::optional<std::string> path = regularFileMatching(folder, kind.name);
  if (!path) return std::nullopt;
  InfoFile info{kind, {}};
  OpenedFile file(openExisting(*path, O_RDONLY));
  if (file.fd() < 0) return info;
  std::string bytes(kMostInfoBytes, '\0');
  ssize_t got = readWholly(file.fd(), bytes.data(), bytes.size(), 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  info.lines = linesOf(bytes);
  return info;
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

// The info file for this message: the first found in its places, of the kinds it may be.
std::optional<InfoFile> infoFileFor(const std::string& messagePath) {
  InfoPlaces places = placesFor(messagePath);
  for (const std::string& place : places.folders)
    for (const InfoKind& kind : places.kinds)
      if (std::optional<InfoFile> info = readInfoFile(place, kind)) return info;
  return std::nullopt;
}

std::string callerNameIn(const InfoFile& info) {
  std::string name = cleanCallerName(info.line(info.kind.line));
  return info.kind.wwivCapitals ? asWwivShowsIt(name) : name;
}

// Only MSGINF names a charset, on line 8.
std::optional<Charset> charsetIn(const InfoFile& info) {
  constexpr std::size_t kCharsetLine = 8;
  if (std::string_view(info.kind.name) != kMsgInf.name) return std::nullopt;
  std::string named = upperCased(info.line(kCharsetLine));
  named.erase(named.find_last_not_of(' ') + 1);
  named.erase(0, std::min(named.find_first_not_of(' '), named.size()));
  if (named == "UTF-8" || named == "UTF8") return Charset::Utf8;
  if (named == "CP437") return Charset::Cp437;
  return std::nullopt;
}

}  // namespace

void takeInfoFile(const std::string& messagePath) {
  setInfoFileCallerName("");
  runState.boardCharset.reset();
  if (messagePath.empty()) return;
  // One read for both: the info file that gives the name is the one that may name the charset.
  std::optional<InfoFile> info = infoFileFor(messagePath);
  if (!info) return;
  if (callerName().empty()) setInfoFileCallerName(callerNameIn(*info));
  runState.boardCharset = charsetIn(*info);
}

}  // namespace qcar
