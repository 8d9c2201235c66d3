// Whole runs without switches: the banner, the check, the random choice and the finish.
#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "console/palette.h"
#include "files/files.h"
#include "program/program_harness.h"
#include "support/faulty_disk.h"

namespace qcar::testing {
namespace {

const std::string kRule(80, '\xCD');

using RandomRun = ProgramTest;

// Pearson's chi-square of the counts against an even spread over them.
double chiSquareOf(const std::map<std::string, int>& counts) {
  double total = 0, chiSquare = 0;
  for (const auto& [line, count] : counts) total += count;
  double expected = total / static_cast<double>(counts.size());
  for (const auto& [line, count] : counts)
    chiSquare += (count - expected) * (count - expected) / expected;
  return chiSquare;
}

TEST_F(RandomRun, DefaultRunWritesTheTagAndShowsThePreview) {
  writeFile("TAGLINES", "Cats make poor typists.\r\n");
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.status, 0);
  std::string tag = readFile("THETAG.TXT");
  EXPECT_EQ(tag.size(), 55u);
  EXPECT_EQ(tag, defaultTag("Cats make poor typists."));

  EXPECT_EQ(row(1), kRule);
  EXPECT_EQ(row(2), "NO");
  EXPECT_EQ(row(3), "NO");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "... Cats make poor typists.");
  EXPECT_EQ(row(6), "--- QCAR v1.6 [R]");
  EXPECT_EQ(row(7), "");
  EXPECT_EQ(row(8), "");
  EXPECT_EQ(row(9), kRule);
  EXPECT_EQ(row(23), "                    > If you need help, just type QCAR/? <");
  EXPECT_EQ(cursorRow(), 23);
  EXPECT_EQ(cursorColumn(), 59);
  EXPECT_EQ(screen().cell(1, 80).foreground, kPreviewRule.foreground);
  EXPECT_EQ(screen().cell(5, 1).foreground, kPreview.foreground);
  EXPECT_EQ(screen().cell(9, 1).foreground, kPreviewRule.foreground);
  EXPECT_EQ(screen().cell(23, 21).foreground, kHelpHint.foreground);
  EXPECT_EQ(screen().foreground(), kLeftAtTheEnd.foreground);
  EXPECT_EQ(screen().background(), kLeftAtTheEnd.background);
  EXPECT_EQ(screen().bellCount(), 0u);
}

TEST_F(RandomRun, MissingTaglineFileEndsWithNoTaglinesFound) {
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(screen().bellCount(), 1u);
  // Printed over the status line, whose tail stays visible.
  EXPECT_EQ(row(5), "No taglines found!............]");
  EXPECT_EQ(screen().cell(5, 1).foreground, kStatus.foreground);
  EXPECT_EQ(row(6), "You must specify the PATH and FILE NAME of your taglines file");
  EXPECT_EQ(row(7), "  in the last of the QCAR.CFG file.");
  EXPECT_EQ(row(8), "  Taglines cannot be longer than 79 characters.");
  for (int r = 6; r <= 8; ++r) EXPECT_EQ(screen().cell(r, 3).foreground, kNoTaglinesAdvice.foreground);
  EXPECT_EQ(screen().foreground(), kLeftAtTheEnd.foreground);
  EXPECT_EQ(cursorRow(), 9);
  EXPECT_TRUE(fileExists("TAGLINES"));
  EXPECT_EQ(readFile("TAGLINES"), "");
  EXPECT_FALSE(fileExists("THETAG.TXT"));
}

TEST_F(RandomRun, BannerStandsOnRowsOneToFour) {
  run();
  EXPECT_EQ(row(1), "\xC9" + std::string(32, '\xCD') + "\xBB");
  EXPECT_EQ(row(2), "\xBA Quipcarouselle v1.06(\x9F)        \xBA");
  EXPECT_EQ(row(3), "\xBA" + std::string(32, ' ') + "\xBA");
  EXPECT_EQ(row(4), "\xC8" + std::string(32, '\xCD') + "\xBC");
  EXPECT_EQ(screen().cell(2, 24).ch, cp437ToUnicode(0x9F));
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(screen().cell(r, 34).foreground, kBannerBorder.foreground) << r;
    EXPECT_EQ(screen().cell(r, 1).foreground, kBannerBorder.foreground) << r;
  }
  for (int c = 2; c <= 32; ++c) EXPECT_EQ(screen().cell(2, c).foreground, kBannerTitle.foreground) << c;
  EXPECT_EQ(screen().cell(2, 33).foreground, kBannerBorder.foreground);
}

TEST_F(RandomRun, OnlyEligibleLinesAreChosen) {
  writeFile("TAGLINES",
            "\r\n \r\n;comment\r\nname @fn@ here\r\nx@n@\r\n@LN@\r\n;@FILE@elsewhere\r\n"
            "@N@ and @FILE@elsewhere\r\n  \r\n ;not a comment\r\n");
  std::set<std::string> chosen;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    run("", {}, seed);
    std::string tag = readFile("THETAG.TXT");
    ASSERT_EQ(tag.substr(0, 9), " \r \r\n... ");
    chosen.insert(tag.substr(9, tag.find("\r\n--- ") - 9));
  }
  EXPECT_EQ(chosen, (std::set<std::string>{"  ", " ;not a comment"}));
}

TEST_F(RandomRun, RedirectLinesSendTheChoiceOnToAnotherFile) {
  std::filesystem::create_directory("more");
  writeFile("TAGLINES", "@FILE@more\\Other.Tag\r\n");
  writeFile("more/other.tag", "From the other file\r\n");
  run();
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("From the other file"));

  // One character before the marker: the path still starts at the 7th character.
  writeFile("TAGLINES", "x@FILE@abc\r\n");
  writeFile("@abc", "Odd but true\r\n");
  run();
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Odd but true"));
}

// Centre mode never draws a line that holds a line break, in either letter case: a break
// cannot be centred, and the centred tag would lose it. Without centre mode such lines are
// drawn like any other.
TEST_F(RandomRun, CentreModeNeverDrawsALineBreak) {
  writeFile("TAGLINES", "One @R@ two\r\nlower @r@ case\r\nPlain one\r\n@R@\r\nx@R\r\n");
  writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n`... \r\nTAGLINES.\r\n");
  const std::string centred = " \r \r\n" + std::string(30, ' ') + "... Plain one ... \r\n" +
                              std::string(29, ' ') + "--- QCAR v1.6 [R] ---\r\n\r\n";
  const std::string centredOther = " \r \r\n" + std::string(34, ' ') + "... x@R ... \r\n" +
                                   std::string(29, ' ') + "--- QCAR v1.6 [R] ---\r\n\r\n";
  std::set<std::string> tags;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    run("", {}, seed);
    tags.insert(readFile("THETAG.TXT"));
  }
  EXPECT_EQ(tags, (std::set<std::string>{centred, centredOther}));

  std::filesystem::remove("qcar.cfg");
  std::map<std::string, int> counts = choicesOver(60);
  EXPECT_EQ(counts.size(), 5u);
  EXPECT_EQ(counts.count("One \r\n     two"), 1u);
  EXPECT_EQ(counts.count("lower @r@ case"), 1u);
}

TEST_F(RandomRun, RedirectToAMissingFileIsError53) {
  writeFile("TAGLINES", "@FILE@gone.tag\r\n");
  writeFile("THETAG.TXT", "previous");
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.status, 0);
  int r = rowHolding("Error Occured: Error number 53.");
  ASSERT_GT(r, 0);
  EXPECT_EQ(row(r + 1), "Possible Causes:");
  EXPECT_EQ(row(r + 2), "File not found! Could be THETAG.TXT or your tagline file.");
  EXPECT_FALSE(fileExists("THETAG.TXT"));
}

// Files made on Linux end their lines in LF alone, and some mix in DOS lines: each line is a
// tagline of its own, never the whole file.
TEST_F(RandomRun, LinuxAndMixedLineEndsGiveOneLineEach) {
  const struct {
    const char* bytes;
    std::set<std::string> lines;
  } cases[] = {
      {"one\ntwo\nthree\n", {"one", "two", "three"}},
      {"one\n\n;skip\ntwo", {"one", "two"}},
      {"dos\r\nlinux\nmac\rlast", {"dos", "linux", "mac", "last"}},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", c.bytes);
    std::set<std::string> chosen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      run("", {}, seed);
      std::string tag = readFile("THETAG.TXT");
      ASSERT_EQ(tag.substr(0, 9), " \r \r\n... ") << c.bytes;
      std::string line = tag.substr(9, tag.find("\r\n--- ") - 9);
      EXPECT_EQ(tag, defaultTag(line));
      chosen.insert(line);
    }
    EXPECT_EQ(chosen, c.lines) << c.bytes;
  }
  EXPECT_EQ(row(6), "--- QCAR v1.6 [R]");  // the preview holds one tagline row
}

TEST_F(RandomRun, CtrlZEndsTheData) {
  writeFile("TAGLINES", "first\r\n\x1asecond\r\nthird\r\n");
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    run("", {}, seed);
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("first"));
  }
  // A file that begins with one holds no lines: the read past its end is error 62.
  writeFile("TAGLINES", "\x1a" "everything after\r\n");
  run();
  EXPECT_GT(rowHolding("Error Occured: Error number 62."), 0);
}

TEST_F(RandomRun, AFileWithNothingToChooseEndsByItself) {
  const char* files[] = {"\r\n", ";only\r\n;comments\r\n", "@FILE@b.tag\r\n"};
  writeFile("b.tag", ";nothing\r\n@FILE@TAGLINES.\r\n");
  for (const char* bytes : files) {
    writeFile("TAGLINES", bytes);
    RunOutcome outcome = run();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(screen().bellCount(), 1u);
    EXPECT_GT(rowHolding("No usable taglines found!"), 0) << bytes;
    EXPECT_FALSE(fileExists("THETAG.TXT"));
  }
}

TEST_F(RandomRun, ARareEligibleLineIsStillFound) {
  std::string bytes;
  for (int i = 0; i < 500; ++i) bytes += ";filler\r\n";
  bytes += "The needle\r\n";
  writeFile("TAGLINES", bytes);
  run();
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("The needle"));
}

// Four taglines among thousands of comments: nearly every run draws 50 times in vain and then
// chooses among the eligible lines it found by reading the file once. That choice must be as
// even as the plain draws.
TEST_F(RandomRun, TheChoiceAfterFruitlessDrawsIsEvenToo) {
  const std::string taglines[] = {"First rare one", "Second rare one", "Third rare one",
                                  "Fourth rare one"};
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    if (i % 750 == 300) bytes += taglines[i / 750] + "\r\n";
    bytes += i % 2 ? ";filler\r\n" : "\r\n";
  }
  writeFile("TAGLINES", bytes);
  std::map<std::string, int> counts = choicesOver(400);
  ASSERT_EQ(counts.size(), 4u);
  // 3 degrees of freedom: chance exceeds 27.9 once in about 250,000; the seeds are fixed anyway.
  EXPECT_LT(chiSquareOf(counts), 27.9);
}

// A tagline file saved while a run reads it, as editors save (a new file renamed over the old
// one), here just after the count has read to its end: the run reads on in the file it counted
// and draws the line that the same seed draws from a file left alone, never reading past the
// end of the other (error 62).
TEST_F(RandomRun, ATaglineFileReplacedWhileItIsReadGivesALineOfTheFileCounted) {
  std::string counted;
  for (int i = 1; i <= 20; ++i) counted += "Tagline " + std::to_string(i) + "\r\n";
  std::set<std::string> chosen;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    writeFile("TAGLINES", counted);
    run("", {}, seed);
    std::string alone = readFile("THETAG.TXT");

    writeFile("saved", "The one new tagline\r\n");
    FaultyDisk disk;
    disk.atEnd = [](int fd) {
      if (fileExists("saved") && namesFile("TAGLINES", fd)) ::rename("saved", "TAGLINES");
    };
    run("", {}, seed);
    EXPECT_FALSE(fileExists("saved")) << seed;  // it was replaced during the run
    EXPECT_EQ(reportedError(), 0) << seed;
    EXPECT_EQ(readFile("THETAG.TXT"), alone) << seed;
    chosen.insert(alone);
  }
  EXPECT_GT(chosen.size(), 10u);
}

// A tagline file that changes at every read, between two versions that are nearly all
// comments, so that the plain draws miss and the chooser draws among the taglines it found
// by reading the file whole: a version with fewer of them read after that sends it back to
// read the file again, never past the end.
TEST_F(RandomRun, ATaglineFileThatKeepsChangingStillGivesALineOfOneVersion) {
  std::string comments;
  for (int i = 0; i < 3000; ++i) comments += ";filler\r\n";
  const std::string versions[] = {comments + "First of A\r\nSecond of A\r\nThird of A\r\n",
                                  "Only in B\r\n" + comments};
  std::map<std::string, int> chosen;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    writeFile("TAGLINES", versions[0]);
    FaultyDisk disk;
    int next = 1;
    disk.atEnd = [&](int fd) {
      if (!namesFile("TAGLINES", fd)) return;
      writeFile("saved", versions[next]);
      ::rename("saved", "TAGLINES");
      next = 1 - next;
    };
    run("", {}, seed);
    EXPECT_EQ(reportedError(), 0) << seed;
    std::string tag = readFile("THETAG.TXT");
    ++chosen[tag.size() > 9 ? tag.substr(9, tag.find("\r\n--- ") - 9) : ""];
  }
  for (const auto& [line, count] : chosen)
    EXPECT_TRUE(line == "First of A" || line == "Second of A" || line == "Third of A" ||
                line == "Only in B")
        << line;
}

// The same with redirects among the rare lines: each counts as one line of its file, and the
// choice goes on in the file it names, so each of the four ends comes up as often.
TEST_F(RandomRun, TheChoiceAfterFruitlessDrawsIsEvenWithRedirectsToo) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    if (i == 300) bytes += "First rare one\r\n";
    if (i == 1050) bytes += "@FILE@one.tag\r\n";
    if (i == 1800) bytes += "Second rare one\r\n";
    if (i == 2550) bytes += "@FILE@two.tag\r\n";
    bytes += i % 2 ? ";filler\r\n" : "\r\n";
  }
  writeFile("TAGLINES", bytes);
  writeFile("one.tag", "From the first file\r\n");
  writeFile("two.tag", ";a comment\r\nFrom the second file\r\n\r\n");
  std::map<std::string, int> counts = choicesOver(400);
  ASSERT_EQ(counts.size(), 4u);
  EXPECT_EQ(counts.count("From the first file") + counts.count("From the second file"), 2u);
  // 3 degrees of freedom: chance exceeds 27.9 once in about 250,000; the seeds are fixed anyway.
  EXPECT_LT(chiSquareOf(counts), 27.9);
}

TEST_F(RandomRun, ControlBytesGoToTheFileAndShowAsGlyphs) {
  writeFile("TAGLINES", "Esc \x1b[2J and \x01\x02\x0e\x15 glyphs\r\n");
  run();
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Esc \x1b[2J and \x01\x02\x0e\x15 glyphs"));
  EXPECT_EQ(screen().cell(5, 9).ch, cp437ToUnicode(0x1b));
  EXPECT_EQ(screen().cell(5, 18).ch, cp437ToUnicode(0x01));
}

// The collections of the BBS days, as real-world input: every run ends well.
TEST_F(RandomRun, RealTaglineCollectionsGiveWellFormedTags) {
  std::filesystem::path data = QCAR_TAGLINE_DATA;
  if (!std::filesystem::exists(data))
    GTEST_SKIP() << "no tagline collections at " << data
                 << " (configure with -DQCAR_TAGLINE_DATA=FOLDER to read them)";
  // They are DOS files, so they read exactly as the DOS rules read them: these many lines.
  const std::map<std::string, std::uint64_t> lineCounts = {
      {"1317tags.txt", 980}, {"adopted.tag", 32},   {"default.tag", 1307},
      {"taglines.1", 1673},  {"taglines.2", 2221}, {"taglines.mr", 4034}};
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    if (entry.path().extension() == ".md") continue;
    ++files;
    auto known = lineCounts.find(entry.path().filename().string());
    if (known != lineCounts.end()) {
      openFile(entry.path().string(), 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
      EXPECT_EQ(countLines(1), known->second) << entry.path();
      closeFile(1);
    }
    writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n... \r\n" + entry.path().string() + "\r\n");
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      RunOutcome outcome = run("", {}, seed);
      ASSERT_EQ(outcome.status, 0) << entry.path();
      std::string tag = readFile("THETAG.TXT");
      ASSERT_EQ(tag.substr(0, 9), " \r \r\n... ") << entry.path();
      ASSERT_GE(tag.size(), 30u);
      EXPECT_EQ(tag.substr(tag.size() - 21), "--- QCAR v1.6 [R]\r\n\r\n") << entry.path();
      std::string line = tag.substr(9, tag.size() - 9 - 21 - 2);
      EXPECT_FALSE(line.empty());
      EXPECT_NE(line[0], ';');
      EXPECT_EQ(row(23), "                    > If you need help, just type QCAR/? <");
    }
  }
  EXPECT_GE(files, 6);
}

}  // namespace
}  // namespace qcar::testing

namespace qcar::testing {
namespace {

// A thousand runs in a row: every eligible line comes up, in even proportions.
TEST_F(RandomRun, AThousandRunsChooseEveryEligibleLineEvenly) {
  std::string bytes = "; ten taglines among lines that are never chosen\r\n";
  for (int i = 0; i < 10; ++i) bytes += "Tagline " + std::to_string(i) + "\r\n\r\n;skip\r\n";
  writeFile("TAGLINES", bytes);
  std::map<std::string, int> counts = choicesOver(1000);
  ASSERT_EQ(counts.size(), 10u);
  // 9 degrees of freedom: 27.88 is the value that chance exceeds once in a thousand.
  EXPECT_LT(chiSquareOf(counts), 27.88);
}

}  // namespace
}  // namespace qcar::testing
