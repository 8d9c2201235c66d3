// The tagline lister of "/MENU": numbered pages of the tagline file under a one-key menu.
#include "selection/lister.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "board/offered_file.h"
#include "board/quoted_tagline.h"
#include "console/console.h"
#include "files/files.h"
#include "selection/random_chooser.h"
#include "selection/tagline_adding.h"
#include "settings/settings.h"
#include "system/numbers.h"
#include "system/run_error.h"
#include "system/run_state.h"
#include "text/letter_case.h"

namespace qcar {
namespace {

constexpr int kTagFileNumber = 9;
constexpr int kProbeFileNumber = 6;
// A line that ends on this row or below closes the page: the menu needs rows 21-24.
constexpr int kMenuRow = 21;
constexpr float kPageLines = 20;

const std::string kPromptBlanks(70, ' ');
const std::string kBlankRow(80, ' ');

// What the lister counts while it runs. Single precision, like the counters of the DOS lister,
// so that page figures such as .95 and the paging limits come out as its users know them.
struct Listing {
  float totalLines = 0;
  float listedCount = 0;
  float targetLine = 0;
  // listedCount when the page now shown began: where "Q" at the search question goes back to.
  float pageStart = 0;
  // The tagline of the message being answered, and whether the file listed lacks it: then "K"
  // keeps it.
  std::optional<std::string> theirTagline;
  bool offersKeep = false;
};

void openTagFile() {
  openFile(settings.tagFile, kTagFileNumber, FileMode::Input, FileAccess::Read, FileSharing::Shared);
}

// The file is never held in memory: a place in it is found again by reading forward from the
// start of the file that was counted, even when an editor has saved another under its name.
void rewindTagFile() { rewindFile(kTagFileNumber); }

// How many steps a counter going up by one from 0 takes while it is below the limit: the limit
// rounded up. Counted whole, so that a limit past 2^24, where a single-precision counter would
// stop growing, is still reached; a limit beyond any file reads to the end, where readLine
// raises 62.
std::uint64_t stepsBelow(float limit) {
  if (!(limit > 0)) return 0;
  if (limit >= std::ldexp(1.0f, 64)) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(std::ceil(limit));
}

// A typed number held as single precision; beyond its range it becomes an infinity rather
// than an undefined conversion.
float singlePrecision(double value) {
  if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// The sign place dropped and four characters at most, as the list has always been numbered:
// line 12345 shows as 1234.
std::string numberLabel(float count) { return numberText(count).substr(1, 4) + ": "; }

// The empty text is found in every line but an empty one.
bool holds(const std::string& line, const std::string& part) {
  return !line.empty() && line.find(part) != std::string::npos;
}

// The prefix as the tag line has it: none for "NO", and no centring accent.
std::string writtenPrefix() {
  if (settings.tagPrefix == "NO") return "";
  if (settings.centerTag && !settings.tagPrefix.empty()) return settings.tagPrefix.substr(1);
  return settings.tagPrefix;
}

// The prompts of "T", "A" and "S", and the chooser's status after "R", stand on the title row.
void clearPromptArea() {
  setColor(kListerPrompt);
  locate(24, 3);
  printText(kPromptBlanks);
  locate(24, 3);
}

void start(Listing& listing) {
  listing.totalLines = 0;
  closeAllFiles();
  openTagFile();
  listing.totalLines = static_cast<float>(countLines(kTagFileNumber));
  listing.offersKeep =
      listing.theirTagline && !holdsLine(kTagFileNumber, *listing.theirTagline);
  rewindTagFile();
  clearScreen();
  listing.listedCount = 0;
}

// Lists from the reading position until a line ends on the menu's rows; false when the file
// ends first.
bool listPage(Listing& listing) {
  listing.pageStart = listing.listedCount;
  do {
    if (atEndOfFile(kTagFileNumber)) return false;
    listing.listedCount += 1;
    setColor(kListerNumber);
    printText(numberLabel(listing.listedCount));
    currentTag = readLine(kTagFileNumber);
    setColor(kListerLine);
    // Each line in its own charset: only the lines shown are decoded.
    printLine(currentTag, lineCharset(currentTag));
  } while (cursorRow() < kMenuRow);
  return true;
}

// Drawn from the cursor's row; the line ends scroll a page that overran until the border
// stands on row 21.
void drawMenu(const Listing& listing) {
  setColor(kListerFrame);
  std::string border(79, '\xC4');
  border.front() = '\xDA';
  border.back() = '\xBF';
  printLine(border);
  printText("\xB3");
  setColor(kListerMenu);
  printText("       [T] to input tagline #, [Q]uit, [S]earch, [+] Forward, [-] Back  ");
  setColor(kListerFrame);
  printLine("     \xB3");
  printText("\xB3");
  setColor(kListerMenu);
  // A line to keep takes the room of the blanks that spread out the two others.
  if (listing.offersKeep)
    printText("       [A]nother Tagline File   [R]andom Tagline   [K]eep Their Tagline ");
  else
    printText("               [A]nother Tagline File        [R]andom Tagline           ");
  setColor(kListerFrame);
  printLine("     \xB3");
  locate(24, 1);
  printText("\xC0");
  setColor(kListerTitle);
  printText("               Quipcarouselle v1.06(\x9F) - Tagline Lister Mode                 ");
  setColor(kListerFrame);
  printText("\xD9");
  setColor(kListerPageNumber);
  locate(21, 74);
  printNumber(listing.listedCount / kPageLines);
  printLine();
}

// The next line read is line listedCount + 1.
void reposition(const Listing& listing) {
  rewindTagFile();
  skipLines(kTagFileNumber, stepsBelow(listing.listedCount));
}

// With no target nothing is read, and currentTag keeps the line read last.
void jump(const Listing& listing) {
  setColor(kListerChosen);
  clearScreen();
  rewindTagFile();
  std::uint64_t reads = stepsBelow(listing.targetLine);
  if (reads == 0) return;
  skipLines(kTagFileNumber, reads - 1);
  currentTag = readLine(kTagFileNumber);
}

enum class After { List, Done };

After takeByNumber(Listing& listing) {
  clearPromptArea();
  std::string key = readKeyboardLine("Enter Tagline # now: ");
  listing.targetLine = singlePrecision(numberValue(key));
  setColor(kListerAfterPrompt);
  jump(listing);
  return After::Done;
}

// Whether the file an answer names holds data. For a caller of a BBS only the sysop's files
// count (see offeredTagFile), and a name refused, missing or empty asks again alike, so that the
// screen never tells which; at their own machine a user may name any file, and a missing one is
// left behind empty.
bool takeAnswer(const std::string& answer, const std::string& configuredTagFile) {
  if (doorMode() && !answer.empty()) {
    std::optional<std::string> offered = offeredTagFile(configuredTagFile, answer);
    if (!offered) return false;
    settings.tagFile = *offered;
    openFile(settings.tagFile, kProbeFileNumber, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  } else {
    settings.tagFile = answer;
    openFile(settings.tagFile, kProbeFileNumber, FileMode::RandomAccess, FileAccess::Unstated,
             FileSharing::Unstated);
  }
  if (fileLength(kProbeFileNumber) != 0) return true;
  closeFile(kProbeFileNumber);
  return false;
}

// Asks until the name given is a file that holds data.
After anotherFile(Listing& listing, const std::string& configuredTagFile) {
  for (;;) {
    clearPromptArea();
    if (takeAnswer(askField("Enter Path and Name of Tagline File: "), configuredTagFile)) break;
  }
  setColor(kListerAfterPrompt);
  start(listing);
  return After::List;
}

// The answered message's tagline is this message's tag, and joins the tagline file.
After keepTheirTagline(const Listing& listing) {
  currentTag = *listing.theirTagline;
  addToTaglineFile(currentTag, LineSource::Kept);
  return After::Done;
}

After randomTag() {
  clearPromptArea();
  setColor(kListerAfterPrompt);
  chooseRandomTag();
  return After::Done;
}

// From the line after the page to the end of the file, without wrapping round.
After search(Listing& listing) {
  clearPromptArea();
  // By character, letter case folded for every letter, in the line's charset and the typed one.
  std::string searchText = foldedText(readKeyboardLine("Search Text: "));
  setColor(kListerAfterPrompt);
  // The screen is blanked before every line read; clearing it again while nothing has been
  // drawn on it would change nothing and cost more than the search on a large file.
  bool blank = false;
  while (!atEndOfFile(kTagFileNumber)) {
    if (!blank) clearScreen();
    blank = true;
    currentTag = readLine(kTagFileNumber);
    if (!holds(foldedText(currentTag), searchText)) continue;
    locate(3, 1);
    printLine(currentTag, lineCharset(currentTag));
    printLine();
    std::string answer = upperCased(askField("Is This It [Y/N/Q]? "));
    if (answer == "Y") return After::Done;
    if (answer == "Q") {
      // The search is called off: the page it began on comes back, numbered as in the file.
      clearScreen();
      listing.listedCount = listing.pageStart;
      reposition(listing);
      return After::List;
    }
    blank = false;
  }
  reposition(listing);
  return After::List;
}

// Only rows 1-20 are blanked: the next page's menu is drawn over the old one.
void blankPage() {
  locate(1, 1);
  for (int row = 1; row <= 20; ++row) printLine(kBlankRow);
  locate(1);
}

After forward(Listing& listing) {
  blankPage();
  reposition(listing);
  return After::List;
}

After back(Listing& listing) {
  blankPage();
  listing.listedCount -= 2 * kPageLines;
  if (listing.listedCount < 0) listing.listedCount = 0;
  reposition(listing);
  return After::List;
}

// Waits for a key that means something here; any other key does nothing at all.
After obeyCommand(Listing& listing, const std::string& configuredTagFile) {
  for (;;) {
    std::string key = waitKey();
    std::string command = upperCased(key);
    if (command == "T") return takeByNumber(listing);
    if (command == "A") return anotherFile(listing, configuredTagFile);
    if (command == "R") return randomTag();
    if (command == "Q") endProgram();
    if (command == "S") return search(listing);
    if (command == "K" && listing.offersKeep) return keepTheirTagline(listing);
    // "+" only while more than a page follows the last line listed.
    if (key == "+" && listing.totalLines - kPageLines > listing.listedCount)
      return forward(listing);
    if (key == "-" && listing.listedCount > kPageLines) return back(listing);
  }
}

}  // namespace

void runLister() {
  // "A" offers a caller of a BBS the files beside this one, whatever file is listed.
  const std::string configuredTagFile = settings.tagFile;
  Listing listing;
  if (!runState.messagePath.empty())
    listing.theirTagline = answeredTagline(runState.messagePath, writtenPrefix());
  start(listing);
  while (listPage(listing)) {
    drawMenu(listing);
    if (obeyCommand(listing, configuredTagFile) == After::Done) return;
  }
  // The file ended before a page filled; with no target the last line listed is the choice.
  jump(listing);
}

}  // namespace qcar
