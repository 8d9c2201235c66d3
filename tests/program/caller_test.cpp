// --caller: taglines that greet the caller by name, through whole runs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board/caller_name.h"
#include "program/program_harness.h"

namespace qcar::testing {
namespace {

// Runs the program on small tagline files and checks where name markers are filled in: in the tag
// written to THETAG.TXT and its preview on row 5, but not in the tagline file or on the lister's
// page. A name given to setCallerName stays set for the later runs of a test, so the order of
// calls matters.
class CallerRun : public ProgramTest {
 protected:
  // The tag lines the random choice gives over these seeds.
  std::set<std::string> chosenOver(int seeds) {
    std::set<std::string> chosen;
    for (const auto& [line, count] : choicesOver(seeds)) chosen.insert(line);
    return chosen;
  }
};

TEST_F(CallerRun, NameLinesAreChosenOnlyWhenTheNameIsKnown) {
  writeFile("TAGLINES", "Plain quip\r\n;comment\r\nHi @fn@!\r\n\r\nBye @LN@.\r\n");
  EXPECT_EQ(chosenOver(20), (std::set<std::string>{"Plain quip"}));
  setCallerName("Ann Lee");
  // The sets are compared whole, so each of the three lines has to come up at least once in the 20
  // seeds. The lower-case @fn@ counts as a marker too.
  EXPECT_EQ(chosenOver(20), (std::set<std::string>{"Plain quip", "Hi Ann!", "Bye Lee."}));
  // Blanks only, or nothing printable, is no name.
  setCallerName(cleanCallerName(" \x01\r\n "));
  EXPECT_EQ(chosenOver(20), (std::set<std::string>{"Plain quip"}));
}

TEST_F(CallerRun, AFileOfNameLinesHasNothingToChooseWithoutTheName) {
  writeFile("TAGLINES", "Thanks for reading, @FN@!\r\n");
  run();
  EXPECT_GT(rowHolding("No usable taglines found!"), 0);
  EXPECT_FALSE(fileExists("THETAG.TXT"));

  setCallerName("John Q. Smith");
  run();
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Thanks for reading, John!"));
  EXPECT_EQ(row(5), "... Thanks for reading, John!");
}

TEST_F(CallerRun, TheListerShowsLinesAsTheyAreAndTheTagGetsTheName) {
  std::string bytes;
  for (int i = 1; i <= 25; ++i)
    bytes += (i == 3 ? "Cheers, @N@ (@LN@)" : "Line " + std::to_string(i)) + "\r\n";
  writeFile("TAGLINES", bytes);
  setCallerName("Ann Marie Lee");
  // With no keys the caller is gone at the menu: the page stays on the screen.
  run("/MENU");
  EXPECT_EQ(row(3), "3: Cheers, @N@ (@LN@)");
  run("/MENU", typed("T3\r"));
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Cheers, Ann Marie Lee (Lee)"));
  EXPECT_EQ(row(5), "... Cheers, Ann Marie Lee (Lee)");
}

TEST_F(CallerRun, ATypedLineKeepsItsMarkersInTheFileAndGetsTheNameInTheTag) {
  writeFile("TAGLINES", "Old quip\r\n");
  setCallerName("Ann Lee");
  run("/INPUT", typed("Bye @FN@\r"));
  // The stored line keeps @FN@, so a later run fills it with the name set then.
  EXPECT_EQ(readFile("TAGLINES"), "Old quip\r\nBye @FN@\r\n");
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Bye Ann"));
}

TEST_F(CallerRun, OddBytesInTheNameNeverReachTheTagOrTheScreenAsControls) {
  const struct {
    const char* what;
    std::string given;
    Charset charset;
    // Of the long name, 30 letters, the blank and 9 letters remain: 40 bytes in all.
    std::string written;
  } cases[] = {
      {"escape sequences and controls", "\x1b[2J\x07Zo\x1b[31m\xeb\r\n Smith\t", Charset::Cp437,
       "Zo\xeb Smith"},
      {"UTF-8 from a UTF-8 terminal", "Zo\xc3\xab J\xc3\xa9r\xc3\xb4me", Charset::Utf8,
       "Zo\x89 J\x82r\x93me"},
      {"too long", std::string(30, 'a') + " " + std::string(30, 'b'), Charset::Cp437,
       std::string(30, 'a') + " " + std::string(9, 'b')},
      {"markers of its own", "@D@ B@ @FN@ @R@ @T@", Charset::Cp437, "@D@ B@ @FN@ @R@ @T@"},
      {"a switch and an option", "/MENU --help", Charset::Cp437, "/MENU --help"},
  };
  // The brackets mark the name's exact edges, so a blank left by the trailing tab would fail the
  // comparison. Markers inside the name must come out as given: filled-in text is not expanded
  // again.
  writeFile("TAGLINES", "[@N@]\r\n");
  for (const auto& c : cases) {
    setCallerName(cleanCallerName(c.given));
    run();
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("[" + c.written + "]")) << c.what;
    EXPECT_EQ(row(5), "... [" + c.written + "]") << c.what;
    for (int column = 1; column <= ScreenModel::kColumns; ++column)
      EXPECT_GE(screen().cell(5, column).ch, 32) << c.what << ", column " << column;
  }
}

}  // namespace
}  // namespace qcar::testing
