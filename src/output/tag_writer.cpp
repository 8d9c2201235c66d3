// Writes the tag block to THETAG.TXT and echoes it between the driver's two rules.
#include "output/tag_writer.h"

#include <optional>
#include <vector>

#include "console/console.h"
#include "files/dos_path.h"
#include "files/files.h"
#include "output/block_charset.h"
#include "output/message_tag.h"
#include "output/tag_transforms.h"
#include "output/tearline.h"
#include "settings/settings.h"
#include "system/numbers.h"
#include "system/run_error.h"
#include "system/run_state.h"

namespace qcar {
namespace {

constexpr int kTheTagFileNumber = 20;

// THETAG.TXT as it is written: every byte goes to the file and is kept for the message that
// --message names.
class BlockWriter {
 public:
  // The text as it is, with no line end.
  void bytes(const std::string& text) {
    writeText(kTheTagFileNumber, text);
    written_ += text;
  }
  // A line that ends with CR LF in every mode.
  void crLfLine(const std::string& text) { bytes(text + "\r\n"); }
  // A line whose line feed /NOLF strips.
  void strippableLine(const std::string& text) { bytes(text + strippableLineEnd()); }
  const std::string& written() const { return written_; }

 private:
  std::string written_;
};

std::string blanks(long long count) {
  if (count < 0) raiseRunError(5);
  return std::string(static_cast<std::size_t>(count), ' ');
}

}  // namespace

std::string removeOldTag() {
  // The writer takes the name in any case, and a BBS may read any of them: none may outlive the
  // run.
  std::vector<std::string> old = entriesMatching("", kTheTagFileName);
  std::string name = matchEntry(kTheTagFileName, old);
  for (const std::string& each : old) removeFile(each);
  return name;
}

void writeTag(std::string& tag, const std::string& fileName) {
  // One charset for the whole block: every text of it is brought into the block's, so that the
  // file, the message and the preview never hold two.
  Charset charset = blockCharset(tag);
  for (std::string* text : {&settings.title1, &settings.title2, &settings.title3,
                            &settings.tagPrefix, &settings.originLine, &tag})
    *text = convertText(*text, lineCharset(*text), charset);
  setColor(kPreview);
  // The name is the one the DOS rules took when the run began, and none of its cases is left.
  openNativeFile(fileName, kTheTagFileNumber, FileMode::Output, FileAccess::Write,
                 FileSharing::Shared);
  BlockWriter block;
  if (settings.stripLineFeeds) {
    printStatus("[Stripping Line Feeds.........]");
  }
  // The lead line ends with CR alone in both modes.
  block.bytes(" \r");
  for (const std::string* title : {&settings.title1, &settings.title2, &settings.title3})
    if (*title != "NO") block.strippableLine(*title);
  if (settings.tagPrefix != "NO" && !settings.centerTag)
    block.bytes(settings.tagPrefix);

  if (tag.find('@') != std::string::npos) transformTag(tag, charset);

  long long tabColumn = 0;
  if (settings.centerTag) {
    setColor(kStatus);
    printStatus("[Centering Tag & Tearline]");
    setColor(kPreview);
    // The accent only switches centre mode on; it is never written.
    settings.tagPrefix.erase(0, 1);
    // Centred by the columns the text takes, not by its bytes.
    double prefix = static_cast<double>(textColumns(settings.tagPrefix, charset));
    double columns = static_cast<double>(textColumns(tag, charset));
    long long pad = roundHalfEven((80.0 - 2.0 * prefix - columns - 2.0) / 2.0);
    tag = blanks(pad) + settings.tagPrefix + tag + " " + settings.tagPrefix;
  }

  std::string tearline = tearlineText(settings.editionSuffix);
  block.strippableLine(tag);
  if (settings.centerTag) {
    std::string framed = tearline + std::string(kCentredTearlineEnd);
    tabColumn = roundHalfEven((80.0 - static_cast<double>(framed.size())) / 2.0);
    // The tab to column w: the tag line's end (CR) left the file in column 0.
    if (tabColumn > 1) block.bytes(blanks(tabColumn - 1));
    block.crLfLine(framed);
  } else {
    block.crLfLine(tearline);
  }
  block.crLfLine(settings.originLine);
  closeAllFiles();
  // The message gets the block only once THETAG.TXT is whole. A run that fails to tag it reports
  // the error and leaves no THETAG.TXT of its own: a BBS would take it for this message's tag.
  if (!runState.messagePath.empty()) {
    std::optional<FileIdentity> written = identityOf(fileName);
    try {
      tagMessage(block.written());
    } catch (const RunError&) {
      if (written) removeIfStill(fileName, *written);
      throw;
    }
  }

  setColor(kPreview);
  printLine(settings.title1, charset);
  printLine(settings.title2, charset);
  printLine(settings.title3, charset);
  printLine(settings.tagPrefix + tag, charset);
  tabTo(static_cast<int>(tabColumn));
  printLine(tearline);
  printLine(settings.originLine, charset);
  if (settings.centerTag) printLine("---");
  printLine();
}

}  // namespace qcar
