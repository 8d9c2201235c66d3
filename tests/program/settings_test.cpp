// qcar.cfg and the command-line switches, through whole runs.
#include <gtest/gtest.h>

#include <string>

#include "program/program_harness.h"
#include "settings/settings.h"
#include "system/numbers.h"

namespace qcar::testing {
namespace {

using SettingsRun = ProgramTest;

// Checks how the five lines of qcar.cfg and the switches in the command tail turn into the global
// settings and the bytes of THETAG.TXT. Each test writes its configuration and tagline file, calls
// run() and then compares the settings, the output file or the error on the screen. The lines come
// in a fixed order: three headers, the prefix put before the tagline, and the path of the tagline
// file. The files stay between runs of one test, so a test that loops rewrites or removes what the
// next pass must find changed.
const char kDefaultConfig[] = "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n";

TEST_F(SettingsRun, AMissingOrEmptyConfigurationIsCreatedWithTheDefaults) {
  writeFile("TAGLINES", "Cats make poor typists.\r\n");
  for (bool emptyFirst : {false, true}) {
    // The first pass leaves a configuration holding the defaults, which would hide the empty case
    // in the second.
    std::filesystem::remove("qcar.cfg");
    // An empty one that nobody has touched for a while: not one being saved.
    if (emptyFirst) {
      writeFile("qcar.cfg", "");
      ageFile("qcar.cfg");
    }
    run();
    EXPECT_EQ(readFile("qcar.cfg"), kDefaultConfig);
    // The five lines take 4, 4, 3, 6 and 11 bytes with their ends, 28 in all.
    EXPECT_EQ(readFile("qcar.cfg").size(), 28u);
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Cats make poor typists."));
    EXPECT_FALSE(settings.centerTag);
  }
}

// Blanks around a header belong to it and are kept, in the settings and in the output. The second
// header is dropped while the lower-case "no" is printed as text.
TEST_F(SettingsRun, FiveLinesAreTakenWholeAndTheRestIgnored) {
  writeFile("qcar.cfg", "  Header one  \r\nNO\r\nno\r\n>> \r\nmy tags.txt\r\nsixth line\r\n");
  writeFile("my tags.txt", "Quip\r\n");
  run();
  EXPECT_EQ(settings.title1, "  Header one  ");
  EXPECT_EQ(settings.title2, "NO");
  EXPECT_EQ(settings.title3, "no");
  EXPECT_EQ(settings.tagPrefix, ">> ");
  EXPECT_EQ(settings.tagFile, "my tags.txt");
  // Only "NO" exactly leaves a header out.
  EXPECT_EQ(readFile("THETAG.TXT"),
            " \r  Header one  \r\nno\r\n>> Quip\r\n--- QCAR v1.6 [R]\r\n\r\n");
}

// The third configuration also ends a line with a lone carriage return, between "NO" and "no". All
// three must give the same settings and the same output, which itself keeps its DOS line ends.
TEST_F(SettingsRun, AConfigurationFromALinuxEditorLoads) {
  // LF ends, as a Linux editor writes them, alone or mixed with DOS lines; the last line
  // needs no end.
  for (const char* config : {"  Header one  \nNO\nno\n>> \nmy tags.txt\n",
                             "  Header one  \r\nNO\nno\r\n>> \nmy tags.txt",
                             "  Header one  \nNO\rno\n>> \r\nmy tags.txt\nsixth\n"}) {
    writeFile("qcar.cfg", config);
    writeFile("my tags.txt", "Quip\n");
    RunOutcome outcome = run();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(settings.tagFile, "my tags.txt") << config;
    EXPECT_EQ(readFile("THETAG.TXT"),
              " \r  Header one  \r\nno\r\n>> Quip\r\n--- QCAR v1.6 [R]\r\n\r\n")
        << config;
    EXPECT_EQ(readFile("qcar.cfg"), config);  // read, never rewritten
  }
}

// An accent in the first column asks for centring and is removed, but still counts in the width.
// The blanks are 40 less half that width, with halves rounded to the even number: width 7 gives
// 3.5, taken as 4, so 36 blanks, and width 9 gives 4.5, also taken as 4, so 36 again.
TEST_F(SettingsRun, HeaderLinesWithAnAccentAreCentred) {
  const struct {
    std::size_t length;  // of the line, accent included
    std::size_t blanks;
  } cases[] = {{6, 37}, {7, 36}, {9, 36}, {1, 40}, {81, 0}, {80, 0}, {2, 39}};
  writeFile("TAGLINES", "x\r\n");
  for (const auto& c : cases) {
    // With length 1 the line is the accent alone, and the header becomes 40 blanks.
    std::string header = "`" + std::string(c.length - 1, 'h');
    writeFile("qcar.cfg", header + "\r\nNO\r\n`x\r\n... \r\nTAGLINES.\r\n");
    run();
    EXPECT_EQ(settings.title1, std::string(c.blanks, ' ') + std::string(c.length - 1, 'h'))
        << c.length;
    // The third header is two wide with its accent, so it gets 39 blanks in every pass.
    EXPECT_EQ(settings.title3, std::string(39, ' ') + "x");
  }
  // An accent elsewhere does nothing.
  writeFile("qcar.cfg", "a`b\r\nNO\r\nNO\r\n... \r\nTAGLINES.\r\n");
  run();
  EXPECT_EQ(settings.title1, "a`b");
}

// In the prefix line the accent sets a flag for the tagline instead of centring the line itself;
// the layouts it leads to are checked in TheFourLayoutsOfThetag.
TEST_F(SettingsRun, AnAccentBeforeThePrefixTurnsOnCentreMode) {
  writeFile("TAGLINES", "x\r\n");
  writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n`... \r\nTAGLINES.\r\n");
  run();
  EXPECT_TRUE(settings.centerTag);
}

// Switches are found inside longer words and in either case: /TAGGED counts as /TAG. The order
// that matters is that of the rules, not of the tail: /PCB turns line feed stripping off even when
// /NOLF comes after it, whereas /RG leaves it on.
TEST_F(SettingsRun, SwitchesMatchAnywhereAndTheLastRuleWins) {
  const struct {
    const char* tail;
    const char* suffix;
    bool stripLineFeeds;
    bool origin;
  } cases[] = {
      {"", "", false, false},
      {"/NOLF", "", true, false},
      {"/nolf /pcb", "/PCB", false, false},
      {"/PCB /NOLF", "/PCB", false, false},
      {"/WC!", "/WC!", false, false},
      {"/TAGGED", "/Tag", false, false},
      {"/TG /TBBS", "/TBBS", false, false},
      {"/OS2 /TG", "/TG", false, false},
      {"/os2", "-OS/2", false, false},
      {"/RBBS", "/RBBS", false, false},
      {"/RG", "/RG", false, false},
      {"/SF", "/SF", false, false},
      {"/QBBS", "/QBBS", false, false},
      {"/TBBS /QBBS", "/QBBS", false, false},
      {"x/origin", "", false, true},
      {"/RG/NOLF/ORIGIN", "/RG", true, true},
  };
  writeFile("TAGLINES", "Quip\r\n");
  for (const auto& c : cases) {
    // Nothing may carry over from the run before: the x/origin row expects an empty suffix right
    // after a row that set /QBBS.
    run(c.tail);
    EXPECT_EQ(settings.editionSuffix, c.suffix) << c.tail;
    EXPECT_EQ(settings.stripLineFeeds, c.stripLineFeeds) << c.tail;
    EXPECT_EQ(settings.originLine, c.origin ? kBuiltInOrigin : "") << c.tail;
  }
  EXPECT_EQ(std::string(kBuiltInOrigin).size(), 39u);
  EXPECT_EQ(std::string(kBuiltInOrigin).substr(0, 11), " * Origin: ");
}

TEST_F(SettingsRun, TheFourLayoutsOfThetag) {
  const std::string tagline = "Cats make poor typists.";
  const std::string tearline = "--- QCAR v1.6 [R]";
  // The line is 4 + 23 + 5 = 32 wide, and 40 less half of that gives the 24 blanks.
  const std::string centred = std::string(24, ' ') + "... " + tagline + " ... ";
  const struct {
    const char* prefix;
    const char* tail;
    std::string bytes;
  } cases[] = {
      {"... ", "", " \r \r\n... " + tagline + "\r\n" + tearline + "\r\n\r\n"},
      {"... ", "/NOLF", " \r \r... " + tagline + "\r" + tearline + "\r\n\r\n"},
      {"`... ", "",
       " \r \r\n" + centred + "\r\n" + std::string(29, ' ') + tearline + " ---\r\n\r\n"},
      {"`... ", "/NOLF",
       " \r \r" + centred + "\r" + std::string(29, ' ') + tearline + " ---\r\n\r\n"},
  };
  writeFile("TAGLINES", tagline + "\r\n");
  // /NOLF saves two bytes in each pair, 55 to 53 and 117 to 115: the line feeds after the third
  // header and after the tagline go, while the two line ends that close the file stay whole.
  const std::size_t sizes[] = {55, 53, 117, 115};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    writeFile("qcar.cfg", std::string("NO\r\nNO\r\n \r\n") + cases[i].prefix + "\r\nTAGLINES.\r\n");
    run(cases[i].tail);
    EXPECT_EQ(readFile("THETAG.TXT"), cases[i].bytes) << i;
    EXPECT_EQ(readFile("THETAG.TXT").size(), sizes[i]) << i;
  }
}

// A header 82 wide would need 40 - 41 = -1 blanks, which ends in error 5, while 81 still fits with
// none. An end mark as the first byte hides all five lines, so that file counts as too short.
TEST_F(SettingsRun, BadConfigurationsEndInTheErrorReport) {
  const struct {
    std::string config;
    int code;
  } cases[] = {
      {"NO\r\nNO\r\n", 62},                                  // too short
      {"NO\nNO\n \n... \n", 62},                             // too short, with LF ends
      {"\x1aNO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n", 62},   // data ends at once
      {"`" + std::string(81, 'h') + "\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n", 5},  // 82 wide
      {"NO\r\nNO\r\n \r\n... \r\n\r\n", 52},                 // empty tagline path
      {"NO\r\nNO\r\n \r\n... \r\nno\\such\\folder\\tags\r\n", 76},
  };
  writeFile("TAGLINES", "Quip\r\n");
  for (const auto& c : cases) {
    writeFile("qcar.cfg", c.config);
    RunOutcome outcome = run();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_GT(rowHolding("Error Occured: Error number" + numberText(c.code) + "."), 0)
        << c.config;
    // A run with a bad configuration stops before it writes any tag, and it does not replace the
    // file with the defaults as it would an empty one.
    EXPECT_FALSE(fileExists("THETAG.TXT"));
    EXPECT_EQ(readFile("qcar.cfg"), c.config);
  }
}

}  // namespace
}  // namespace qcar::testing
