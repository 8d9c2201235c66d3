// The run's one fixed sequence: defaults, banner, settings, check, choice, tag, hint.
#include "flow/driver.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "board/info_file.h"
#include "console/console.h"
#include "files/files.h"
#include "flow/error_report.h"
#include "flow/help_screen.h"
#include "output/message_tag.h"
#include "output/tag_writer.h"
#include "selection/lister.h"
#include "selection/no_taglines.h"
#include "selection/random_chooser.h"
#include "selection/tag_entry.h"
#include "settings/settings.h"
#include "system/command_tail.h"
#include "system/run_error.h"
#include "system/run_state.h"

namespace qcar {
namespace {

const std::string kRule(80, '\xCD');
const std::string kAlreadyInTagFileStatus = "[Already in the Tagline File...]";

void checkTaglineFile() {
  // A file that is there as written is measured by the look that finds it; one that is missing
  // (and made here, empty), a link or one found by its letter case is opened to be measured.
  if (std::optional<std::int64_t> length = lengthAsWritten(settings.tagFile)) {
    if (*length == 0) noTaglines();
    return;
  }
  int n = freeFileNumber();
  openFile(settings.tagFile, n, FileMode::RandomAccess, FileAccess::ReadWrite,
           FileSharing::Shared);
  if (fileLength(n) == 0) noTaglines();
  closeAllFiles();
}

void chooseTag() {
  std::string tail = commandTail();
  if (tail.find("/MENU") != std::string::npos)
    runLister();
  else if (tail.find("/INPUT") != std::string::npos)
    enterTag();
  else
    chooseRandomTag();
}

[[noreturn]] void finish(const std::string& theTagFileName) {
  clearScreen();
  setColor(kPreviewRule);
  printLine(kRule);
  setColor(kPreview);
  writeTag(currentTag, theTagFileName);
  setColor(kPreviewRule);
  printLine(kRule);
  // Said where it stays: the screen of the choice is gone by now.
  if (runState.tagAlreadyInFile) {
    setColor(kAlreadyInTagFile);
    printStatus(kAlreadyInTagFileStatus);
  }
  closeAllFiles();
  locate(22, 1);
  setColor(kHelpHint);
  printLine();
  printText("                    > If you need help, just type QCAR/? <");
  setColor(kLeftAtTheEnd);
  endProgram();
}

// Everything up to the error report runs without it; a failure there has no screen to go to.
[[noreturn]] void runSequence(bool& reportInstalled) {
  closeAllFiles();
  giveDefaults();
  showBanner();
  reportInstalled = true;
  // Closed again once the report is installed, so a failing close is reported on the screen.
  closeAllFiles();
  // Whatever way this run ends, no earlier run's tag is left to be taken for this one's.
  const std::string theTagFileName = removeOldTag();
  if (commandTail() == "/?") showHelp();
  checkMessage();
  takeInfoFile(runState.messagePath);
  setColor(kStatus);
  printStatus("[Reading Configuration File...]");
  loadSettings();
  checkTaglineFile();
  chooseTag();
  finish(theTagFileName);
}

}  // namespace

void giveDefaults() {
  settings = Settings{};
  currentTag.clear();
  runState.tagAlreadyInFile = false;
  settings.tagFile = "TAGLINES.";
  settings.title1 = "NO";
  settings.title2 = "NO";
  settings.title3 = " ";
  settings.tagPrefix = "... ";
}

void showBanner() {
  setColor(kBannerBackground);
  clearScreen();
  setColor(kBannerBorder);
  printLine("\xC9" + std::string(32, '\xCD') + "\xBB");
  printText("\xBA");
  setColor(kBannerTitle);
  printText(" Quipcarouselle v1.06(\x9F)       ");
  setColor(kBannerBorder);
  printLine(" \xBA");
  printLine("\xBA" + std::string(32, ' ') + "\xBA");
  printLine("\xC8" + std::string(32, '\xCD') + "\xBC");
}

RunOutcome runQcar() {
  bool reportInstalled = false;
  int code = 0;
  try {
    runSequence(reportInstalled);
  } catch (const ProgramEnd& end) {
    abandonAllFiles();
    return {end.status, ""};
  } catch (const RunError& error) {
    code = error.code;
  } catch (const std::bad_alloc&) {
    code = 7;
  } catch (const std::length_error&) {
    code = 14;
  }
  if (!reportInstalled) {
    abandonAllFiles();
    return {1, "qcar: run-time error " + std::to_string(code)};
  }
  try {
    reportError(code);
  } catch (const ProgramEnd& end) {
    abandonAllFiles();
    return {end.status, ""};
  } catch (const RunError&) {
  }
  abandonAllFiles();
  return {0, ""};
}

}  // namespace qcar
