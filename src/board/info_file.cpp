// Info files of BBS message editors: one line of MSGINF or EDITOR.INF, read as bytes.
#include "board/info_file.h"

#include <fcntl.h>
#include <sys/stat.h>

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
    if (!capital && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The first regular file of that name in the folder, in any letter case: the line it holds,
// or an empty one when it cannot be read. Nothing when there is no such file.
std::optional<std::string> lineOfInfoFile(const std::string& folder, const InfoKind& kind) {
  for (const std::string& entry : entriesMatching(folder, kind.name)) {
    std::string path = folder.empty() ? entry : folder + "/" + entry;
    struct stat st;
    if (fileSystem().status(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    OpenedFile file(openExisting(path, O_RDONLY));
    if (file.fd() < 0) return "";
    std::string bytes(kMostInfoBytes, '\0');
    ssize_t got = readWholly(file.fd(), bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::vector<std::string> lines = linesOf(bytes);
    return lines.size() >= kind.line ? lines[kind.line - 1] : "";
  }
  return std::nullopt;
}

}  // namespace

std::string infoFileCallerName(const std::string& messagePath) {
  std::string base = namePart(messagePath);
  std::string folder = folderPart(messagePath).empty() ? "" : folderOf(messagePath);
  std::vector<InfoKind> kinds;
  if (upperCased(base) == "MSGTMP")
    kinds = {kMsgInf};
  else if (upperCased(base) == "INPUT.MSG")
    kinds = {kEditorInf};
  else
    kinds = {kMsgInf, kEditorInf};
  // Synchronet keeps its info files in the node folder, where the editor runs, and a WWIV-style
  // message in the node's temp folder below it.
  for (const std::string& place : {folder, std::string()}) {
    for (const InfoKind& kind : kinds) {
      std::optional<std::string> line = lineOfInfoFile(place, kind);
      if (!line) continue;
      std::string name = cleanCallerName(*line, Charset::Cp437);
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

}  // namespace qcar
