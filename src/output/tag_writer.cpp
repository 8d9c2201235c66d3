// Writes the tag block to THETAG.TXT and echoes it between the driver's two rules.
#include "output/tag_writer.h"

#include <optional>
#include <vector>

#include "console/console.h"
#include "files/dos_path.h"
#include "files/files.h"
#include "output/message_tag.h"
#include "output/tag_transforms.h"
#include "settings/settings.h"
#include "system/numbers.h"
#include "system/run_error.h"

namespace qcar {
namespace {

constexpr int kTagFileNumber = 20;

// The bytes written to the tag file, kept for the message that --message names.
std::string block;

void put(const std::string& text) {
  writeText(kTagFileNumber, text);
  block += text;
}

void putLine(const std::string& text) { put(text + "\r\n"); }

// The header lines and the tag line end with CR alone for editors that refuse line feeds.
void writeEndedLine(const std::string& text) {
  if (settings.stripLineFeeds)
    put(text + "\r");
  else
    putLine(text);
}

std::string blanks(long long count) {
  if (count < 0) raiseRunError(5);
  return std::string(static_cast<std::size_t>(count), ' ');
}

}  // namespace

std::string removeOldTag() {
  // The writer takes the name in any case, and a BBS may read any of them: none may outlive the
  // run.
  std::vector<std::string> old = entriesMatching("", kTagFileName);
  std::string name = matchEntry("", kTagFileName, old);
  for (const std::string& each : old) removeFile(each);
  return name;
}

void writeTag(std::string& tag, const std::string& fileName) {
  setColor(kPreview);
  // The name is the one the DOS rules took when the run began, and none of its cases is left.
  openNativeFile(fileName, kTagFileNumber, FileMode::Output, FileAccess::Write,
                 FileSharing::Shared);
  block.clear();
  if (settings.stripLineFeeds) {
    printStatus("[Stripping Line Feeds.........]");
  }
  // The lead line ends with CR alone in both modes.
  put(" \r");
  for (const std::string* title : {&settings.title1, &settings.title2, &settings.title3})
    if (*title != "NO") writeEndedLine(*title);
  if (settings.tagPrefix != "NO" && !settings.centerTag)
    put(settings.tagPrefix);

  if (tag.find('@') != std::string::npos) transformTag(tag);

  long long tabColumn = 0;
  if (settings.centerTag) {
    setColor(kStatus);
    printStatus("[Centering Tag & Tearline]");
    setColor(kPreview);
    // The accent only switches centre mode on; it is never written.
    settings.tagPrefix.erase(0, 1);
    double prefix = static_cast<double>(settings.tagPrefix.size());
    long long pad =
        roundHalfEven((80.0 - 2.0 * prefix - static_cast<double>(tag.size()) - 2.0) / 2.0);
    tag = blanks(pad) + settings.tagPrefix + tag + " " + settings.tagPrefix;
  }

  std::string tearline = kTearlineStart + settings.editionSuffix + kTearlineEnd;
  writeEndedLine(tag);
  if (settings.centerTag) {
    std::string framed = tearline + " ---";
    tabColumn = roundHalfEven((80.0 - static_cast<double>(framed.size())) / 2.0);
    // The tab to column w: the tag line's end (CR) left the file in column 0.
    if (tabColumn > 1) put(blanks(tabColumn - 1));
    putLine(framed);
  } else {
    putLine(tearline);
  }
  putLine(settings.originLine);
  closeAllFiles();
  // The message gets the block only once THETAG.TXT is whole.
  tagMessage(block);

  setColor(kPreview);
  printLine(settings.title1);
  printLine(settings.title2);
  printLine(settings.title3);
  printLine(settings.tagPrefix + tag);
  tabTo(static_cast<int>(tabColumn));
  printLine(tearline);
  printLine(settings.originLine);
  if (settings.centerTag) printLine("---");
  printLine();
}

}  // namespace qcar
