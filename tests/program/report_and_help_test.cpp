// The error report for every code range and for real failures, and the help screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/palette.h"
#include "flow/error_report.h"
#include "program/program_harness.h"
#include "system/numbers.h"
#include "system/run_error.h"

namespace qcar::testing {
namespace {

// Checks the error report on its own and through whole runs, then the help screen. The report
// tests call reportError on a scripted console, catch the ProgramEnd it throws and read the rows
// it left. The run tests put files in the run's folder, call run() and then look at the rows, the
// cursor, the colours and the files that are there afterwards. A failure is expected to end with
// status 0 like any other run, so the tests tell failures apart by the code on the screen.
const char* const kInternal = "Internal QCAR error. Notify Author.";

// The report leaves by throwing ProgramEnd, caught here so that the test can go on to the screen.
// Rows are gathered from row 2, because on a fresh console the report is expected one row below
// the cursor, and the list ends at the first empty row.
std::vector<std::string> reportFor(int code, ScriptedConsole& console) {
  try {
    reportError(code);
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  std::vector<std::string> rows;
  // The bound is tested first, so row 26 is never asked for.
  for (int r = 2; r <= 25 && !rowOf(console.screen(), r).empty(); ++r)
    rows.push_back(rowOf(console.screen(), r));
  return rows;
}

// Ranges that share one answer are tried at both ends and inside, as with 8, 14 and 52, so a
// boundary moved by one shows up against its neighbour: 7 and 53 have causes of their own.
TEST(ErrorReport, EachCodeRangePrintsItsCauses) {
  // For these codes the report stops after its two heading rows.
  const std::vector<std::string> none;
  const struct {
    std::vector<int> codes;
    std::vector<std::string> causes;
  } cases[] = {
      {{1, 3, 6}, {kInternal}},
      {{7}, {"Not enough memory!"}},
      {{8, 14, 52}, {kInternal}},
      {{53}, {"File not found! Could be THETAG.TXT or your tagline file."}},
      {{54, 57, 59}, {kInternal}},
      {{60, 61, 62, 64, 67, 68, 69}, none},
      {{70}, {"Sharing error. Are you multitasking? Don't run me in more than one window!"}},
      {{71},
       {"Disk not ready. If running from floppy, keep it in there!",
        "If you are running of a hard drive, this error shouldn't occur!"}},
      {{72, 73, 75}, {kInternal}},
      {{76}, {"Path not found. Try it again some other time...!"}},
      {{77, 150, 255}, none},
  };
  for (const auto& c : cases) {
    for (int code : c.codes) {
      // A new console for each code: the report starts below the cursor, so on a used one it would
      // no longer begin on row 2.
      ScriptedConsole console;
      std::vector<std::string> expected = {"Error Occured: Error number " + std::to_string(code) +
                                               ".",
                                           "Possible Causes:"};
      expected.insert(expected.end(), c.causes.begin(), c.causes.end());
      EXPECT_EQ(reportFor(code, console), expected) << code;
    }
  }
}

// A failure may leave the cursor in the middle of a row. Here it stands on row 3 after some text,
// which must stay whole while the report starts in column 1 of row 4.
TEST(ErrorReport, StartsBelowTheFailureInItsColours) {
  ScriptedConsole console;
  setColor(kListerPrompt);
  locate(3, 10);
  printText("half a row");
  // The returned list is of no use here: row 2 is blank, so it is empty. The checks read the
  // screen instead.
  reportFor(53, console);
  ScreenModel& s = console.screen();
  EXPECT_EQ(rowOf(s, 3), "         half a row");
  EXPECT_EQ(rowOf(s, 4), "Error Occured: Error number 53.");
  // 28 characters up to the blank before the number, two digits and the full stop make 31, so
  // nothing else stands on the row.
  EXPECT_EQ(rowOf(s, 4).size(), 31u);
  EXPECT_EQ(s.cell(4, 1).foreground, kErrorNumber.foreground);
  EXPECT_EQ(s.cell(4, 1).background, kListerPrompt.background);  // the failure's
  EXPECT_EQ(s.cell(5, 1).foreground, kErrorCauses.foreground);
  EXPECT_EQ(s.cell(6, 1).foreground, kErrorCauses.foreground);
  // These are the colours in force for whatever is printed next, not those of a cell.
  EXPECT_EQ(s.foreground(), kLeftAtTheEnd.foreground);
  EXPECT_EQ(s.background(), kLeftAtTheEnd.background);
}

using FailingRun = ProgramTest;

// Real failures, each raised where it happens and shown by the one report.
TEST_F(FailingRun, RealFailuresEndInTheReport) {
  // A good tagline file for the cases that break something else. The redirect case overwrites it,
  // so its undo has to write it again for the locked file case.
  writeFile("TAGLINES", "Quip\r\n");
  struct Case {
    const char* what;
    int code;
    std::function<void()> arrange;
    std::function<void()> undo;
  };
  // Declared outside the table because one lambda opens the descriptor and another closes it, both
  // through a reference.
  int holder = -1;
  const Case cases[] = {
      {"a configuration file too short", 62, [] { writeFile("qcar.cfg", "NO\r\n"); },
       [] { std::filesystem::remove("qcar.cfg"); }},
      {"an empty tagline path", 52,
       [] { writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n... \r\n\r\n"); },
       [] { std::filesystem::remove("qcar.cfg"); }},
      {"a redirect to a missing file", 53, [] { writeFile("TAGLINES", "@FILE@gone\r\n"); },
       [] { writeFile("TAGLINES", "Quip\r\n"); }},
      {"a tagline file locked by another process", 70,
       [&holder] {
         holder = ::open("TAGLINES", O_RDONLY);
         // A flock lock belongs to the open file description, not to the process, so it blocks the
         // run's own open of TAGLINES although both happen in this process. An exclusive lock
         // needs no write access, and closing the descriptor releases it.
         flock(holder, LOCK_EX);
       },
       [&holder] { ::close(holder); }},
      {"a missing folder", 76,
       [] { writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n... \r\nnone/TAGS\r\n"); },
       [] { std::filesystem::remove("qcar.cfg"); }},
  };
  for (const Case& c : cases) {
    c.arrange();
    RunOutcome outcome = run();
    EXPECT_EQ(outcome.status, 0) << c.what;
    // No blank is written after "number" because numberText brings its own: code 53 gives "number
    // 53.". A result of 0 means that no row holds the text.
    int r = rowHolding("Error Occured: Error number" + numberText(c.code) + ".");
    EXPECT_GT(r, 0) << c.what;
    EXPECT_EQ(row(r + 1), "Possible Causes:") << c.what;
    EXPECT_EQ(screen().foreground(), kLeftAtTheEnd.foreground);
    c.undo();
  }
}

using HelpRun = ProgramTest;

TEST_F(HelpRun, ShowsTheSwitchesOnRows5To23) {
  const std::vector<std::string> rows = {
      "",
      "Command line parameters:",
      std::string(24, '\xF8'),
      "",
      "/MENU - Lists tags page at a time. Gives you good menu.",
      "/INPUT - Prompts you to input a tagline from your heart.",
      "/NOLF   - Remove line feeds (Used for Telegard and Renegade BBS's)",
      "",
      "",
      "/TG   - Personalize for Telegard BBS's     /PCB  - for PCBoard BBS's",
      "/TAG  - for TAG BBS's                      /RG   - for Renegade BBS's",
      "/WC   - for Wildcat! BBS's                 /RBBS - for RBBS's",
      "/SF   - for Spitfire BBS's                 /TBBS - for TBBS's",
      "/QBBS - for QBBS's                         /OS2 - for proud OS/2 2.0 users",
      "                                          (Note, QCAR is not OS/2 specific)",
      "",
      "Remember, you don't NEED any command line parameters, QCAR will work",
      "  fine without them!",
      "                   R E A D  T H E  M A N U A L (QCAR.DOC)",
  };
  // Blanks before the switch are accepted; the next test covers a blank after it.
  for (const char* tail : {"/?", "  /?"}) {
    RunOutcome outcome = run(tail);
    EXPECT_EQ(outcome.status, 0);
    // Index 0 lands on row 5 and index 18, the last, on row 23.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(row(5 + static_cast<int>(i)), rows[i]) << i;
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 1);
    // No file is read or written.
    EXPECT_FALSE(fileExists("qcar.cfg"));
    EXPECT_FALSE(fileExists("TAGLINES"));
  }
  // Cells are picked where one colour gives way to the next. On row 9 /MENU fills columns 1 to 5
  // and the dash in column 7 has the text colour already; on row 14 the second switch starts in
  // column 44 and its dash is in column 50.
  const struct {
    int row, column;
    Colors colors;
  } colours[] = {
      {6, 1, kHelpHeading},  {7, 24, kHelpHeading}, {9, 1, kHelpSwitch},  {9, 7, kHelpText},
      {10, 8, kHelpText},    {11, 9, kHelpText},    {14, 1, kHelpSwitch}, {14, 7, kHelpText},
      {14, 44, kHelpSwitch}, {14, 50, kHelpText},   {18, 44, kHelpSwitch}, {18, 49, kHelpText},
      {19, 43, kHelpText},   {21, 1, kHelpAdvice},  {22, 3, kHelpAdvice},  {23, 20, kHelpManual},
      {2, 2, kBannerTitle},  {1, 1, kBannerBorder},
  };
  for (const auto& c : colours)
    EXPECT_EQ(screen().cell(c.row, c.column).foreground, c.colors.foreground)
        << c.row << "," << c.column;
  EXPECT_EQ(screen().foreground(), kLeftAtTheEnd.foreground);
  EXPECT_EQ(rowHolding("["), 0);  // no status line
}

// Anything after /?, even one blank, makes it an ordinary run: no help heading appears, and
// qcar.cfg exists afterwards, which the help screen would not have created.
TEST_F(HelpRun, OnlyTheExactTailShowsHelp) {
  writeFile("TAGLINES", "Quip\r\n");
  for (const char* tail : {"/? ", "/?/MENU", "/? /NOLF"}) {
    run(tail);
    EXPECT_EQ(rowHolding("Command line parameters:"), 0) << tail;
    EXPECT_TRUE(fileExists("qcar.cfg"));
  }
}

}  // namespace
}  // namespace qcar::testing
