// "/MENU": the paged list, its menu and the seven commands, run through the whole program.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/palette.h"
#include "program/program_harness.h"
#include "support/faulty_disk.h"

namespace qcar::testing {
namespace {

// The lines and the menu stand on the background the banner cleared the screen to.
constexpr std::optional<int> kOnThePage = kBannerBackground.background;

const std::string kTop = "\xDA" + std::string(77, '\xC4') + "\xBF";
const std::string kMenu1 =
    "\xB3       [T] to input tagline #, [Q]uit, [S]earch, [+] Forward, [-] Back       \xB3";
const std::string kMenu2 =
    "\xB3               [A]nother Tagline File        [R]andom Tagline                \xB3";
const std::string kTitle =
    "\xC0               Quipcarouselle v1.06(\x9F) - Tagline Lister Mode                 \xD9";

// The same, with the lines from first to last (1-based) replaced by this text.
std::string withLines(int count, int first, int last, const std::string& text) {
  std::string bytes;
  for (int i = 1; i <= count; ++i)
    bytes += (i >= first && i <= last ? text : "Tagline " + std::to_string(i)) + "\r\n";
  return bytes;
}

// How a listed line reads on its row.
std::string listed(int number, const std::string& stem = "Tagline ") {
  return std::to_string(number) + ": " + stem + std::to_string(number);
}

// The top border with the page figure printed over it from column 74, as row() shows it.
std::string borderWith(const std::string& figure) {
  std::string text = kTop;
  text.replace(73, figure.size(), figure);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> keys(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class ListerRun : public ProgramTest {
 protected:
  void expectColours(int row, int first, int last, std::optional<int> foreground,
                     std::optional<int> background) {
    for (int c = first; c <= last; ++c) {
      EXPECT_EQ(screen().cell(row, c).foreground, foreground) << "row " << row << " column " << c;
      EXPECT_EQ(screen().cell(row, c).background, background) << "row " << row << " column " << c;
    }
  }
  void expectFrame(int row, int first, int last) {
    expectColours(row, first, last, kListerFrame.foreground, kListerFrame.background);
  }
  std::vector<Cell> cells() const {
    std::vector<Cell> all;
    for (int r = 1; r <= ScreenModel::kRows; ++r)
      for (int c = 1; c <= ScreenModel::kColumns; ++c) all.push_back(screen().cell(r, c));
    return all;
  }
  // The tag the run wrote, or nothing when THETAG.TXT was not written.
  std::optional<std::string> tag() const {
    if (!fileExists("THETAG.TXT")) return std::nullopt;
    return readFile("THETAG.TXT");
  }
};

// With no keys left the caller is gone: the run ends at the menu and the screen stays.
TEST_F(ListerRun, FirstPageAndMenuOfA45LineFile) {
  writeFile("TAGLINES", numberedLines(45));
  RunOutcome outcome = run("/MENU");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(tag(), std::nullopt);

  for (int r = 1; r <= 20; ++r) EXPECT_EQ(row(r), listed(r)) << r;
  for (int r : {1, 7, 9, 10, 20}) {
    int labelWidth = static_cast<int>(std::to_string(r).size()) + 2;
    int end = static_cast<int>(listed(r).size());
    expectColours(r, 1, labelWidth, kListerNumber.foreground, kOnThePage);
    expectColours(r, labelWidth + 1, end, kListerLine.foreground, kOnThePage);
  }

  EXPECT_EQ(row(21), borderWith(" 1 "));
  EXPECT_EQ(screen().cell(21, 75).ch, '1');
  expectFrame(21, 1, 79);

  EXPECT_EQ(row(22), kMenu1);
  EXPECT_EQ(row(23), kMenu2);
  for (int r : {22, 23}) {
    expectFrame(r, 1, 1);
    expectColours(r, 2, 73, kListerMenu.foreground, kOnThePage);
    expectFrame(r, 74, 79);
  }
  EXPECT_EQ(row(24), kTitle);
  EXPECT_EQ(screen().cell(24, 38).ch, cp437ToUnicode(0x9F));
  expectFrame(24, 1, 1);
  expectColours(24, 2, 78, kListerTitle.foreground, kListerTitle.background);
  expectFrame(24, 79, 79);
  EXPECT_EQ(row(25), "");

  EXPECT_EQ(cursorRow(), 22);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(ListerRun, PageFigures) {
  const struct {
    std::string file;
    std::vector<std::string> keys;
    std::string figure;
  } cases[] = {
      {numberedLines(20), {}, " 1 "},
      // Line 5 takes two rows, so the page holds 19 lines.
      {withLines(45, 5, 5, std::string(78, 'x')), {}, " .95 "},
      {numberedLines(45), {"+"}, " 2 "},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", c.file);
    run("/MENU", c.keys);
    EXPECT_EQ(row(21), borderWith(c.figure)) << c.figure;
    expectFrame(21, 74, 73 + static_cast<int>(c.figure.size()));
  }
}

TEST_F(ListerRun, ALineTooLongForItsRowLeavesItsNumberAlone) {
  writeFile("TAGLINES", withLines(45, 5, 5, std::string(78, 'x')));
  run("/MENU");
  EXPECT_EQ(row(4), listed(4));
  EXPECT_EQ(row(5), "5:");
  EXPECT_EQ(row(6), std::string(78, 'x'));
  EXPECT_EQ(screen().cell(6, 1).foreground, kListerLine.foreground);
  EXPECT_EQ(row(7), listed(6));
  EXPECT_EQ(row(20), listed(19));
  EXPECT_EQ(row(21), borderWith(" .95 "));
}

TEST_F(ListerRun, APageThatOverrunsScrollsUpUnderTheMenu) {
  // Line 20 begins on row 20 and runs over three more rows.
  writeFile("TAGLINES", withLines(45, 20, 20, std::string(200, 'w')));
  run("/MENU");
  EXPECT_EQ(row(1), listed(4));
  EXPECT_EQ(row(16), listed(19));
  EXPECT_EQ(row(17), "20:");
  EXPECT_EQ(row(18), std::string(80, 'w'));
  EXPECT_EQ(row(20), std::string(40, 'w'));
  EXPECT_EQ(row(21), borderWith(" 1 "));
  EXPECT_EQ(row(22), kMenu1);
  EXPECT_EQ(row(23), kMenu2);
  EXPECT_EQ(row(24), kTitle);
  EXPECT_EQ(cursorRow(), 22);
}

TEST_F(ListerRun, NumberTextsDropTheSignAndKeepFourCharacters) {
  writeFile("TAGLINES", numberedLines(12400));
  run("/MENU", std::vector<std::string>(61, "+"));
  EXPECT_EQ(row(1), listed(1221));
  EXPECT_EQ(row(14), "1234: Tagline 1234");
  EXPECT_EQ(row(21), borderWith(" 62 "));

  run("/MENU", std::vector<std::string>(617, "+"));
  EXPECT_EQ(row(1), "1234: Tagline 12341");
  EXPECT_EQ(row(5), "1234: Tagline 12345");
  EXPECT_EQ(row(20), "1236: Tagline 12360");
  EXPECT_EQ(row(21), borderWith(" 618 "));
  EXPECT_EQ(keysLeft(), 0u);
}

TEST_F(ListerRun, PagingForwardAndBackStopsAtTheEnds) {
  const struct {
    std::string file;
    std::string keys;
    int firstShown;  // the number on row 1
    std::string figure;
  } cases[] = {
      {numberedLines(41), "+", 21, " 2 "},
      // 41 - 20 is not above the 40 listed: the second "+" is ignored.
      {numberedLines(41), "++", 21, " 2 "},
      {numberedLines(40), "+", 1, " 1 "},
      {numberedLines(20), "+-", 1, " 1 "},
      {numberedLines(45), "-", 1, " 1 "},
      {numberedLines(45), "+-", 1, " 1 "},
      {numberedLines(65), "++-", 21, " 2 "},
      {numberedLines(65), "++--", 1, " 1 "},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", c.file);
    run("/MENU", typed(c.keys));
    EXPECT_EQ(row(1), listed(c.firstShown)) << c.keys;
    EXPECT_EQ(row(20), listed(c.firstShown + 19)) << c.keys;
    EXPECT_EQ(row(21), borderWith(c.figure)) << c.keys;
    EXPECT_EQ(row(24), kTitle) << c.keys;
    // Nothing ran past the last line into the jump.
    EXPECT_EQ(tag(), std::nullopt) << c.keys;
  }
}

TEST_F(ListerRun, BackFromAPageOfWrappedLinesStartsAgainAtLineOne) {
  // Lines 21-30 take two rows each: the second page holds ten, 30 are listed.
  writeFile("TAGLINES", withLines(45, 21, 30, std::string(78, 'v')));
  run("/MENU", {"+"});
  EXPECT_EQ(row(1), "21:");
  EXPECT_EQ(row(21), borderWith(" 1.5 "));
  run("/MENU", {"+", "-"});
  EXPECT_EQ(row(1), listed(1));
  EXPECT_EQ(row(20), listed(20));
  EXPECT_EQ(row(21), borderWith(" 1 "));
}

TEST_F(ListerRun, PagingBlanksTheRowsOfTheOldPage) {
  const std::string tail(50, '=');
  writeFile("TAGLINES", withLines(45, 1, 20, "Long" + tail));
  run("/MENU", {"+"});
  EXPECT_EQ(row(1), listed(21));
  EXPECT_EQ(screen().cell(1, 60).foreground, kListerFrame.foreground);

  writeFile("TAGLINES", withLines(45, 21, 40, "Long" + tail));
  run("/MENU", {"+", "-"});
  EXPECT_EQ(row(1), listed(1));
  EXPECT_EQ(row(20), listed(20));
}

TEST_F(ListerRun, OtherKeysDoNothing) {
  writeFile("TAGLINES", numberedLines(45));
  run("/MENU");
  std::vector<Cell> atTheMenu = cells();
  std::vector<std::string> keys;
  for (Scan scan : kScanCodes) keys.push_back(extendedKey(scan));
  for (const char* key : {"x", "y", "n", "1", " ", "\r", "\x1b", "\b", "=", ""})
    keys.push_back(key);
  run("/MENU", keys);
  EXPECT_EQ(cells(), atTheMenu);
  EXPECT_EQ(cursorRow(), 22);
  EXPECT_EQ(screen().bellCount(), 0u);
  EXPECT_EQ(keysLeft(), 0u);
  EXPECT_EQ(tag(), std::nullopt);
}

TEST_F(ListerRun, CommandLettersActInEitherCase) {
  writeFile("other.tag", numberedLines(3, "Other "));
  const struct {
    std::string keys;
    std::optional<std::string> tagLine;
  } cases[] = {
      {"t3\r", "Tagline 3"},
      {"T3\r", "Tagline 3"},
      {"stagline 33\ry\r", "Tagline 33"},
      {"STAGLINE 33\rY\r", "Tagline 33"},
      {"aother.tag\r", "Other 3"},
      {"Aother.tag\r", "Other 3"},
      {"q", std::nullopt},
      {"Q", std::nullopt},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", numberedLines(45));
    std::remove("THETAG.TXT");
    RunOutcome outcome = run("/MENU", typed(c.keys));
    EXPECT_EQ(outcome.status, 0);
    if (c.tagLine)
      EXPECT_EQ(tag(), defaultTag(*c.tagLine)) << c.keys;
    else
      EXPECT_EQ(tag(), std::nullopt) << c.keys;
  }
}

TEST_F(ListerRun, PromptsStandOnTheTitleRow) {
  const struct {
    std::string key;
    std::string prompt;
  } cases[] = {
      {"T", "Enter Tagline # now: "},
      {"t", "Enter Tagline # now: "},
      {"S", "Search Text: "},
      {"A", "Enter Path and Name of Tagline File: "},
  };
  writeFile("TAGLINES", numberedLines(45));
  for (const auto& c : cases) {
    // The input ends at the prompt: the caller is gone, and the prompt stays on the screen.
    run("/MENU", {c.key});
    int end = 2 + static_cast<int>(c.prompt.size());
    EXPECT_EQ(screen().rowText(24).substr(0, end), "\xC0 " + c.prompt) << c.key;
    EXPECT_EQ(screen().rowText(24).substr(end, 78 - end), std::string(78 - end, ' ')) << c.key;
    EXPECT_EQ(row(24).back(), '\xD9');
    expectFrame(24, 1, 1);
    expectColours(24, 2, 78, kListerTitle.foreground, kListerTitle.background);
    EXPECT_EQ(row(23), kMenu2);
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), end + 1) << c.key;
    EXPECT_EQ(tag(), std::nullopt);
  }
}

TEST_F(ListerRun, TakeByNumber) {
  const struct {
    std::string answer;
    std::string tagLine;
  } cases[] = {
      {"3", "Tagline 3"},
      {"2.5", "Tagline 3"},  // rounded up
      {"45", "Tagline 45"},
      {" 1e1", "Tagline 10"},
      {"12abc", "Tagline 12"},
      // No line is read: the last line of the page shown stays the choice.
      {"0", "Tagline 20"},
      {"-4", "Tagline 20"},
      {"", "Tagline 20"},
      {"abc", "Tagline 20"},
  };
  writeFile("TAGLINES", numberedLines(45));
  for (const auto& c : cases) {
    RunOutcome outcome = run("/MENU", typed("T" + c.answer + "\r"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(tag(), defaultTag(c.tagLine)) << c.answer;
  }
  // On a later page the last line listed is that page's.
  run("/MENU", typed("+T0\r"));
  EXPECT_EQ(tag(), defaultTag("Tagline 40"));
}

// A tagline file saved while the list is shown, as editors save (a new file renamed over the
// old one, here as soon as the count has read to its end): paging, a search and a line taken
// by number go on in the file that was counted, never past the end of the other (error 62).
TEST_F(ListerRun, ATaglineFileReplacedWhileListedIsReadAsCounted) {
  const struct {
    std::string keys;
    std::string tagLine;
  } cases[] = {
      {"+T30\r", "Tagline 30"},
      {"+-T45\r", "Tagline 45"},
      {"S44\rY\r", "Tagline 44"},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", numberedLines(45));
    writeFile("saved", "The one new tagline\r\n");
    FaultyDisk disk;
    disk.atEnd = [](int fd) {
      if (fileExists("saved") && namesFile("TAGLINES", fd)) ::rename("saved", "TAGLINES");
    };
    run("/MENU", typed(c.keys));
    EXPECT_FALSE(fileExists("saved")) << c.keys;  // it was replaced during the run
    EXPECT_EQ(reportedError(), 0) << c.keys;
    EXPECT_EQ(tag(), defaultTag(c.tagLine)) << c.keys;
  }
}

TEST_F(ListerRun, LinuxAndMixedLineEndsAreListedLineByLine) {
  const std::string endings[][3] = {{"\n", "\n", "\n"}, {"\r\n", "\n", "\r"}};
  for (const auto& ending : endings) {
    std::string bytes;
    for (int i = 1; i <= 45; ++i) bytes += "Tagline " + std::to_string(i) + ending[i % 3];
    writeFile("TAGLINES", bytes);
    run("/MENU");
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(row(r), listed(r)) << ending[1] << r;
    EXPECT_EQ(row(21), borderWith(" 1 "));
    run("/MENU", typed("+"));
    EXPECT_EQ(row(1), listed(21));
    EXPECT_EQ(row(20), listed(40));
    EXPECT_EQ(row(21), borderWith(" 2 "));
    run("/MENU", typed("T33\r"));
    EXPECT_EQ(tag(), defaultTag("Tagline 33"));
  }
}

TEST_F(ListerRun, TakeByNumberPastTheEndIsError62) {
  writeFile("TAGLINES", numberedLines(45));
  for (const char* answer : {"46", "1000", "1e30", "1e999", "99999999999999999999999"}) {
    std::remove("THETAG.TXT");
    RunOutcome outcome = run("/MENU", typed(std::string("T") + answer + "\r"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_GT(rowHolding("Error Occured: Error number 62."), 0) << answer;
    EXPECT_EQ(tag(), std::nullopt) << answer;
  }
}

TEST_F(ListerRun, AnEmptySearchTextFindsTheFirstNonEmptyLineAfterThePage) {
  writeFile("TAGLINES", numberedLines(20) + "\r\n\r\nThird after the page\r\nFourth\r\n");
  run("/MENU", typed("S\r"));
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(3), "Third after the page");
  expectColours(3, 1, 20, kListerPrompt.foreground, kListerAfterPrompt.background);
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "Is This It [Y/N/Q]?");
  EXPECT_EQ(cursorRow(), 5);
  EXPECT_EQ(cursorColumn(), 21);

  run("/MENU", typed("S\ry\r"));
  EXPECT_EQ(tag(), defaultTag("Third after the page"));
}

TEST_F(ListerRun, ASearchGoesOnAfterAnyAnswerButYesOrQ) {
  writeFile("TAGLINES", numberedLines(45));
  // Lines 40 to 45 hold "Tagline 4" after the first page.
  run("/MENU", typed("Stagline 4\rN\rY\r"));
  EXPECT_EQ(tag(), defaultTag("Tagline 41"));
  run("/MENU", typed("Stagline 4\rn\rmaybe\r\ry\r"));
  EXPECT_EQ(tag(), defaultTag("Tagline 43"));
}

TEST_F(ListerRun, ASearchThatFindsNothingListsThePageAfterTheOneShown) {
  const struct {
    int lines;
    std::string keys;
    std::optional<std::string> tagLine;  // when the listing ran to the end of the file
  } cases[] = {
      {45, "Szzz\r", std::nullopt},
      {40, "Szzz\r", std::nullopt},
      {30, "Szzz\r", "Tagline 30"},
      {20, "Szzz\r", "Tagline 20"},  // the page shown was the file's last
      {45, "+Szzz\r", "Tagline 45"},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", numberedLines(c.lines));
    std::remove("THETAG.TXT");
    run("/MENU", typed(c.keys));
    if (c.tagLine) {
      EXPECT_EQ(tag(), defaultTag(*c.tagLine)) << c.lines << " " << c.keys;
      continue;
    }
    EXPECT_EQ(tag(), std::nullopt) << c.lines << " " << c.keys;
    EXPECT_EQ(row(1), listed(21)) << c.lines;
    EXPECT_EQ(row(20), listed(40)) << c.lines;
    EXPECT_EQ(row(21), borderWith(" 2 ")) << c.lines;
  }
}

TEST_F(ListerRun, ADeclinedLastMatchStaysAboveTheListing) {
  writeFile("TAGLINES", numberedLines(45));
  run("/MENU", typed("STagline 45\rN\r"));
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(3), "Tagline 45");
  EXPECT_EQ(row(5), "Is This It [Y/N/Q]? N");
  EXPECT_EQ(row(6), listed(21));
  EXPECT_EQ(row(20), listed(35));
  EXPECT_EQ(row(21), borderWith(" 1.75 "));
  EXPECT_EQ(tag(), std::nullopt);

  // A line read after the declined match blanks the screen again.
  run("/MENU", typed("STagline 41\rN\r"));
  EXPECT_EQ(rowHolding("Is This It"), 0);
  EXPECT_EQ(row(1), listed(21));
  EXPECT_EQ(row(21), borderWith(" 2 "));
}

TEST_F(ListerRun, QAtTheSearchQuestionShowsThePageAgainNumberedAsInTheFile) {
  const struct {
    std::string keys;
    int firstShown;
    std::string figure;
  } cases[] = {
      {"STagline 3\rQ\r", 1, " 1 "},
      {"STagline 3\rq\r", 1, " 1 "},
      {"+STagline 4\rQ\r", 21, " 2 "},
      // Back from the page shown again: 40 were listed, so the list starts at line 1.
      {"+STagline 4\rQ\r-", 1, " 1 "},
  };
  writeFile("TAGLINES", numberedLines(45));
  for (const auto& c : cases) {
    run("/MENU", typed(c.keys));
    EXPECT_EQ(rowHolding("Is This It"), 0) << c.keys;
    EXPECT_EQ(row(1), listed(c.firstShown)) << c.keys;
    EXPECT_EQ(row(20), listed(c.firstShown + 19)) << c.keys;
    EXPECT_EQ(row(21), borderWith(c.figure)) << c.keys;
    EXPECT_EQ(row(24), kTitle) << c.keys;
    EXPECT_EQ(tag(), std::nullopt);
  }
  // The line last listed is again the page's last.
  run("/MENU", typed("+STagline 4\rQ\rT0\r"));
  EXPECT_EQ(tag(), defaultTag("Tagline 40"));
}

TEST_F(ListerRun, AnotherFileThatIsMissingIsCreatedEmptyAndAskedForAgain) {
  writeFile("TAGLINES", numberedLines(45));
  run("/MENU", keys({{"A"}, typed("missing.tag\r")}));
  ASSERT_TRUE(fileExists("missing.tag"));
  EXPECT_EQ(readFile("missing.tag"), "");
  // The line end after the answer scrolled the menu up by one row.
  EXPECT_EQ(row(1), listed(2));
  EXPECT_EQ(row(20), borderWith(" 1 "));
  EXPECT_EQ(row(23).substr(0, 50), "\xC0 Enter Path and Name of Tagline File: missing.tag");
  EXPECT_EQ(row(24), "  Enter Path and Name of Tagline File:");
  expectColours(24, 3, 72, kListerPrompt.foreground, kListerPrompt.background);
  EXPECT_EQ(cursorRow(), 24);
  EXPECT_EQ(tag(), std::nullopt);
}

TEST_F(ListerRun, AnotherFileWithDataIsListedFromItsFirstLine) {
  writeFile("TAGLINES", numberedLines(100));
  writeFile("other.tag", numberedLines(41, "Other "));
  run("/MENU", keys({{"+", "A"}, typed("missing.tag\rother.tag\r")}));
  EXPECT_EQ(row(1), listed(1, "Other "));
  EXPECT_EQ(row(20), listed(20, "Other "));
  EXPECT_EQ(row(21), borderWith(" 1 "));
  EXPECT_EQ(row(24), kTitle);

  // Counted afresh: 41 lines allow one page forward, where 100 would allow more.
  run("/MENU", keys({{"A"}, typed("other.tag\r"), {"+", "+"}}));
  EXPECT_EQ(row(1), listed(21, "Other "));
  EXPECT_EQ(row(21), borderWith(" 2 "));
  EXPECT_EQ(tag(), std::nullopt);

  // The new file holds for the rest of the run but is not saved.
  run("/MENU", keys({{"A"}, typed("other.tag\rT41\r")}));
  EXPECT_EQ(tag(), defaultTag("Other 41"));
  EXPECT_EQ(readFile("qcar.cfg").find("other.tag"), std::string::npos);
}

TEST_F(ListerRun, AnotherFileWithAnEmptyAnswerIsError52) {
  writeFile("TAGLINES", numberedLines(45));
  for (const char* answer : {"\r", "   \r"}) {
    RunOutcome outcome = run("/MENU", keys({{"A"}, typed(answer)}));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_GT(rowHolding("Error Occured: Error number 52."), 0);
    EXPECT_EQ(tag(), std::nullopt);
  }
}

TEST_F(ListerRun, RandomTagIsDrawnFromTheFileInUse) {
  writeFile("TAGLINES", numberedLines(45));
  writeFile("other.tag", numberedLines(30, "Other "));
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    RunOutcome outcome = run("/MENU", {"R"}, seed);
    EXPECT_EQ(outcome.status, 0);
    std::string written = readFile("THETAG.TXT");
    ASSERT_EQ(written.substr(0, 17), " \r \r\n... Tagline ");
    int number = std::stoi(written.substr(17));
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 45);
    EXPECT_EQ(written, defaultTag("Tagline " + std::to_string(number)));

    run("/MENU", keys({{"a"}, typed("other.tag\rr")}), seed);
    EXPECT_EQ(readFile("THETAG.TXT").substr(0, 15), " \r \r\n... Other ");
  }
}

TEST_F(ListerRun, RandomTagStatusStandsOnTheTitleRow) {
  // Every line sends the chooser to a missing file, so the run ends in the error report with
  // the status lines still on the screen: the first printed from column 3 in 15 on 0 over the
  // blanked prompt area, the next from column 1.
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += "@FILE@gone.tag\r\n";
  writeFile("TAGLINES", bytes);
  run("/MENU", {"R"});
  EXPECT_GT(rowHolding("Error Occured: Error number 53."), 0);
  int r = rowHolding("[Choosing Tagline");
  ASSERT_GT(r, 0);
  EXPECT_EQ(row(r).substr(0, 34), "[Choosing Tagline.............].] ");
  expectColours(r, 32, 33, kListerPrompt.foreground, kListerAfterPrompt.background);
  expectColours(r, 34, 72, kListerPrompt.foreground, kListerPrompt.background);
}

TEST_F(ListerRun, QuitLeavesTheScreenAsItWasAndNoThetag) {
  writeFile("TAGLINES", numberedLines(45));
  for (const char* key : {"Q", "q"}) {
    writeFile("THETAG.TXT", "an older tag\r\n");
    RunOutcome outcome = run("/MENU", {key, "T"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(tag(), std::nullopt);  // an earlier run's tag is not this one's
    EXPECT_EQ(keysLeft(), 1u);
    EXPECT_EQ(row(1), listed(1));
    EXPECT_EQ(row(21), borderWith(" 1 "));
    EXPECT_EQ(row(24), kTitle);
    EXPECT_EQ(cursorRow(), 22);
  }
}

TEST_F(ListerRun, AFileThatEndsBeforeTheMenuGivesItsLastLine) {
  writeFile("TAGLINES", numberedLines(19));
  RunOutcome outcome = run("/MENU", {"Q"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(keysLeft(), 1u);  // no key was asked for
  EXPECT_EQ(tag(), defaultTag("Tagline 19"));

  // A file that ends on the page's last row still shows the menu.
  writeFile("TAGLINES", numberedLines(20));
  std::remove("THETAG.TXT");
  run("/MENU");
  EXPECT_EQ(row(20), listed(20));
  EXPECT_EQ(row(21), borderWith(" 1 "));
  EXPECT_EQ(tag(), std::nullopt);
}

}  // namespace
}  // namespace qcar::testing
