// --message: the block of THETAG.TXT appended to the message itself, in the message's own line
// ends, once per message, all or nothing; the caller's name from the BBS's info file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/caller_name.h"
#include "console/palette.h"
#include "output/message_tag.h"
#include "program/program_harness.h"
#include "support/faulty_disk.h"
#include "support/other_process.h"
#include "support/program_run.h"
#include "text/letter_case.h"

namespace qcar::testing {
namespace {

using namespace std::string_literals;

// Both lines are closed with CR LF, so the expected tagged letter is simply kLetter + kBlock, with
// no line end added between the two.
const char kLetter[] = "Dear All,\r\nSee you at the meet on Friday.\r\n";
// Matches the one tagline that MessageRun puts in TAGLINES, so the expected block is known
// whatever the random choice does.
const std::string kBlock = defaultTag("A quip");

// The block in LF line ends, its lead line's CR included.
std::string lfBlock(const std::string& tagLine) {
  // Each CR LF of the block, and each CR that stands alone, becomes one LF: the lead " \r \r\n...
  // " turns into " \n \n... ", and the two CR LF pairs at the end into two LFs.
  return " \n \n... " + tagLine + "\n--- QCAR v1.6 [R]\n\n";
}

// Every test starts with a single tagline to draw and with MSGTMP named as the message but not yet
// written: the test supplies its bytes. The name is a setting kept outside the fixture, so it
// holds for each later run() until a test sets another; the base class clears it before and after
// each test.
class MessageRun : public ProgramTest {
 protected:
  MessageRun() {
    writeFile("TAGLINES", "A quip\r\n");
    setMessageFile("MSGTMP");
  }
};

TEST_F(MessageRun, TheBlockGoesInTheMessagesOwnLineEnds) {
  const struct {
    const char* what;
    std::string message;
    std::string tail;
    std::string after;
  } cases[] = {
      {"CR LF: the very bytes of THETAG.TXT", kLetter, "", kLetter + kBlock},
      {"LF alone", "Dear All,\nBye.\n", "", "Dear All,\nBye.\n" + lfBlock("A quip")},
      {"CR alone", "Dear All,\rBye.\r", "", "Dear All,\rBye.\r \r \r... A quip\r--- QCAR v1.6 [R]\r\r"},
      {"an open last line, LF", "Dear All,\nBye.", "", "Dear All,\nBye.\n" + lfBlock("A quip")},
      {"an open last line, CR LF", "Dear All,\r\nBye.", "", "Dear All,\r\nBye.\r\n" + kBlock},
      {"no line end at all", "Bye.", "", "Bye.\r\n" + kBlock},
      {"the first line decides", "Dear All,\r\nBye.\n", "", "Dear All,\r\nBye.\n" + kBlock},
      {"an end mark cut", "Bye.\r\n\x1a\x1a junk", "", "Bye.\r\n" + kBlock},
      {"an end mark cut, LF", "Bye.\n\x1a", "", "Bye.\n" + lfBlock("A quip")},
      {"an end mark on the open line", "Bye.\x1a", "", "Bye.\r\n" + kBlock},
      {"/NOLF, LF alone", "Bye.\n", "/NOLF", "Bye.\n" + lfBlock("A quip")},
      {"a CR LF split across the first 4 KiB read", std::string(4095, 'x') + "\r\nBye.\r\n", "",
       std::string(4095, 'x') + "\r\nBye.\r\n" + kBlock},
      {"the first line end past 4 KiB", std::string(5000, 'x') + "\nBye.\n", "",
       std::string(5000, 'x') + "\nBye.\n" + lfBlock("A quip")},
      {"a Ctrl-Z further back than the last 128 bytes is text",
       "Hi\r\n\x1a" + std::string(200, 'x') + "\r\n", "",
       "Hi\r\n\x1a" + std::string(200, 'x') + "\r\n" + kBlock},
  };
  for (const auto& c : cases) {
    writeFile("MSGTMP", c.message);
    RunOutcome outcome = run(c.tail);
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(reportedError(), 0) << c.what;
    EXPECT_EQ(readFile("MSGTMP"), c.after) << c.what;
    // THETAG.TXT keeps its own bytes whatever the message uses.
    EXPECT_EQ(readFile("THETAG.TXT"), c.tail == "/NOLF"
                                          ? " \r \r... A quip\r--- QCAR v1.6 [R]\r\n\r\n"
                                          : kBlock)
        << c.what;
  }

  // Every line end of the block, a line break of @R@ included, in the message's form.
  writeFile("TAGLINES", "Two@R@lines\r\n");
  writeFile("MSGTMP", "Bye.\n");
  run();
  EXPECT_EQ(readFile("MSGTMP"), "Bye.\n \n \n... Two\n    lines\n--- QCAR v1.6 [R]\n\n");
  EXPECT_EQ(readFile("MSGTMP").find('\r'), std::string::npos);
}

TEST_F(MessageRun, AMissingOrEmptyMessageIsError53BeforeAnythingIsChosen) {
  const struct {
    const char* what;
    const char* message;
    bool empty;
  } cases[] = {
      {"missing", "MSGTMP", false},
      {"empty", "MSGTMP", true},
      {"in a missing folder", "gone/MSGTMP", false},
  };
  for (const auto& c : cases) {
    // Clears what the case before left: the file of the "empty" case would otherwise show up in
    // the exact folder listing of the next one.
    std::filesystem::remove("MSGTMP");
    if (c.empty) writeFile("MSGTMP", "");
    // A leftover tag from an earlier run, to show that it is removed even when the message is
    // refused.
    writeFile("THETAG.TXT", kBlock);
    setMessageFile(c.message);
    run("/MENU");
    EXPECT_EQ(reportedError(), 53) << c.what;
    EXPECT_EQ(row(6), "Error Occured: Error number 53.") << c.what;  // right under the banner
    EXPECT_EQ(folderEntries(), (c.empty ? std::vector<std::string>{"MSGTMP", "TAGLINES"}
                                        : std::vector<std::string>{"TAGLINES"}))
        << c.what;  // no message made, no qcar.cfg read, no tag
    EXPECT_EQ(readFile("MSGTMP"), "") << c.what;
  }
  // A folder does exist under the given name, so it gets an error number of its own and not the 53
  // of a missing file.
  std::filesystem::create_directory("folder");
  setMessageFile("folder");
  run();
  EXPECT_EQ(reportedError(), 75);
}

TEST_F(MessageRun, AMessageThatMayNotBeWrittenIsError75BeforeAnythingIsChosen) {
  // As its owner sees it, who is not root.
  writeFile("MSGTMP", kLetter);
  std::filesystem::permissions("MSGTMP", std::filesystem::perms::owner_read);
  FaultyDisk disk;
  disk.asOwner = true;
  run("/MENU", {"Q"});
  EXPECT_EQ(row(6), "Error Occured: Error number 75.");
  EXPECT_EQ(keysLeft(), 1u);  // nothing was asked
  EXPECT_EQ(readFile("MSGTMP"), kLetter);
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"MSGTMP", "TAGLINES"}));
}

TEST_F(MessageRun, EveryRunThatWritesNoTagLeavesTheMessageAsItWas) {
  // An empty key list plays a caller who has hung up, as the script has no key to give. In the
  // last case the backquote in the config turns on centre mode, where 72 characters with "... "
  // before and " ... " after come to 81, one more than a row of 80 holds.
  const struct {
    const char* what;
    std::string config;
    std::string taglines;
    std::string tail;
    std::vector<std::string> keys;
  } cases[] = {
      {"Q in the lister", "", numberedLines(45), "/MENU", {"Q"}},
      {"the caller gone", "", numberedLines(45), "/MENU", {}},
      {"the caller gone at the entry", "", numberedLines(45), "/INPUT", {}},
      {"the help screen", "", numberedLines(45), "/?", {}},
      {"no taglines", "", "", "", {}},
      {"no usable taglines", "", ";a comment\r\n", "", {}},
      {"an error report", "", "@FILE@gone.tag\r\n", "", {}},
      {"an empty answer to A", "", numberedLines(45), "/MENU", typed("A\r")},
      {"an error in the writer", "NO\r\nNO\r\n \r\n`... \r\nTAGLINES.\r\n", std::string(72, 't'),
       "", {}},
  };
  for (const auto& c : cases) {
    // Config, taglines, message and old tag are all set afresh, so no case depends on its place in
    // the table.
    std::filesystem::remove("qcar.cfg");
    if (!c.config.empty()) writeFile("qcar.cfg", c.config);
    writeFile("TAGLINES", c.taglines);
    writeFile("MSGTMP", kLetter);
    writeFile("THETAG.TXT", kBlock);
    RunOutcome outcome = run(c.tail, c.keys);
    // The status is 0 for the error cases as well: an error shows on the screen, not in the exit
    // status.
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(readFile("MSGTMP"), kLetter) << c.what;
    EXPECT_FALSE(fileExists("THETAG.TXT")) << c.what;
  }
}

TEST_F(MessageRun, AMessageThatEndsInOurBlockIsNotTaggedAgain) {
  const struct {
    const char* what;
    std::string message;
  } cases[] = {
      {"CR LF", kLetter + kBlock},
      {"LF alone, as an offline reader keeps it", "Hi\n" + lfBlock("Old quip")},
      {"/NOLF", std::string("Hi\r\n \r \r... Old\r--- QCAR v1.6 [R]\r\n\r\n")},
      {"an edition and the origin line",
       std::string("Hi\r\n \r... Old\r\n--- QCAR/RG v1.6 [R]\r\n * Origin: The Quip Carousel "
                   "(555-0142)\r\n")},
      {"centre mode", std::string("Hi\r\n" + std::string(29, ' ') + "--- QCAR v1.6 [R] ---\r\n\r\n")},
      {"blank lines and an end mark after it", kLetter + kBlock + "  \r\n\r\n\x1a"},
      {"no line end after the tearline", std::string("Hi\r\n--- QCAR v1.6 [R]")},
      {"a reader's tearline after it, as MultiMail gives a reply back to edit",
       "Hi\n" + lfBlock("Old quip") + " \n--- MultiMail/Linux v0.52"},
      {"a board's origin line after it", kLetter + kBlock + " * Origin: Some Board (1:2/3)\r\n"},
      // Synchronet stores a post's tearline as "-+-" and gives the post back so when its author
      // edits it.
      {"a Synchronet post edited again", std::string("Hi\r\n\r\n... Old\r\n-+- QCAR v1.6 [R]\r\n")},
  };
  for (const auto& c : cases) {
    writeFile("MSGTMP", c.message);
    writeFile("THETAG.TXT", kBlock);
    RunOutcome outcome = run("/MENU", typed("T1\r"));
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(readFile("MSGTMP"), c.message) << c.what;
    EXPECT_EQ(row(5), "This message already ends in a tagline: it keeps that one.") << c.what;
    EXPECT_EQ(screen().cell(5, 1).foreground, kAlreadyTagged.foreground) << c.what;
    EXPECT_EQ(row(6), "") << c.what;
    EXPECT_EQ(keysLeft(), 3u) << c.what;  // nothing was asked
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"MSGTMP", "TAGLINES"})) << c.what;
  }

  // Only our own tearline, last: a quoted one, another program's, or one with text after it is
  // no block of ours.
  const std::string others[] = {
      "Hi\r\n> --- QCAR v1.6 [R]\r\n",
      "Hi\r\n--- MultiMail/Linux v0.52\r\n",
      "Hi\r\n--- QCAR v1.6 [R]\r\nP.S. One more thing.\r\n",
      "Hi\r\n--- QCAR is a fine program v1.6 [R]\r\n",
  };
  for (const std::string& message : others) {
    writeFile("MSGTMP", message);
    run();
    EXPECT_EQ(readFile("MSGTMP"), message + kBlock) << message;
  }
}

TEST_F(MessageRun, ACtrlZFurtherBackThanTheEndMarkDoesNotFoolTheRepeatCheck) {
  // Text after it, and a line end cut by an end mark among the last 128 bytes after that.
  const std::string message = "Hi\r\n\x1a" + std::string(300, 'x') + "\r\nBye.\r\n\x1a";
  for (int runs = 1; runs <= 3; ++runs) {
    writeFile("MSGTMP", message);
    for (int i = 0; i < runs; ++i) run();
    EXPECT_EQ(readFile("MSGTMP"), message.substr(0, message.size() - 1) + kBlock) << runs;
  }
}

TEST_F(MessageRun, ShortReadsAreReadAgainNeverTakenForAFileCutShort) {
  // A message ending in "Thanks", an end mark and what followed it; a tagline file
  // whose last line has no end. Reads that give a few bytes at a time, as network and FUSE file
  // systems do, leave both as whole as a plain disk does.
  const std::string letter = std::string(560, 'm') + "\r\nThanks\r\n";
  const std::string message = letter + "\x1a\x1a junk";
  writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n");
  for (std::size_t most : {1, 5, 64, 127}) {
    SCOPED_TRACE(most);
    writeFile("MSGTMP", message);
    writeFile("TAGLINES", "Tag one\r\nTag two");
    FaultyDisk disk;
    disk.mostPerRead = most;
    run("/INPUT", typed("Tag three\r"));
    EXPECT_EQ(reportedError(), 0);
    EXPECT_EQ(readFile("TAGLINES"), "Tag one\r\nTag two\r\nTag three\r\n");
    EXPECT_EQ(readFile("MSGTMP"), letter + defaultTag("Tag three"));
  }
}

TEST_F(MessageRun, AnAppendThatCannotReadTheMessagesEndFailsAndChangesNothing) {
  const std::string message = std::string(300, 'm') + "\r\nThanks\r\n\x1a";
  writeFile("MSGTMP", message);
  writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n");
  FaultyDisk disk;
  // The check before anything is chosen reads the message whole; once the tag is being
  // written, every look at the message's end fails.
  disk.beforeChange = [&disk] { disk.readAtError = EIO; };
  run();
  EXPECT_EQ(reportedError(), 57);
  EXPECT_EQ(readFile("MSGTMP"), message);
  EXPECT_FALSE(fileExists("THETAG.TXT"));
}

// A second run at every moment of the first, both on one message: one block, never two, and
// never a half.
TEST_F(MessageRun, RunsAtOnceOnOneMessageAddOneBlock) {
  writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n");
  writeFile("TAGLINES", "A quip\r\n");
  int moments = 0;
  {
    FaultyDisk disk;
    writeFile("MSGTMP", kLetter);
    run();
    moments = disk.changes;
  }
  ASSERT_GT(moments, 3);
  for (int moment = 1; moment <= moments; ++moment) {
    SCOPED_TRACE(moment);
    writeFile("MSGTMP", kLetter);
    FaultyDisk disk;
    int other = -1;
    disk.atChange(moment, [&] {
      other = inOtherProcess([&disk] {
        disk.beforeChange = nullptr;
        runScripted("", {}, 2);
      });
    });
    RunOutcome outcome = run();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(readFile("MSGTMP"), kLetter + kBlock);
  }
}

TEST_F(MessageRun, TheCallersNameComesFromTheInfoFileBesideTheMessage) {
  // The name is the first line of MSGINF but the fourth of EDITOR.INF. MSGTMP goes with the former
  // only, INPUT.MSG with the latter only, and other message names with either, in any letter case.
  // A name all in capitals is recased, "JEAN-PAUL" to "Jean-Paul", while "McKAY" has a small
  // letter and stays.
  const struct {
    const char* what;
    const char* message;    // the message file, relative to the run's folder
    const char* infoFile;   // the info file written
    // A std::string, because one case begins with a NUL: with its s suffix the literal keeps all
    // its bytes, where a plain C string would end at once.
    std::string infoBytes;
    const char* firstName;  // "" for no name
  } cases[] = {
      {"Synchronet and Magicka MSGINF", "MSGTMP", "MSGINF",
       "Ann Lee\r\nAll\r\nHello\r\n1\r\nGeneral\r\nNO\r\n\r\nCP437\r\n", "Ann"},
      {"WWIV msginf", "msgtmp", "msginf", "Bob Stone\r\nAll\r\nHello\r\n0\r\n", "Bob"},
      {"WWIV editor.inf, its capitals as WWIV shows them", "input.msg", "editor.inf",
       "Hello\nGeneral\n1\nCARL DAY\nCarl Day\n255\n0\n", "Carl"},
      {"capitals after a hyphen", "input.msg", "editor.inf",
       "Hello\nGeneral\n2\nJEAN-PAUL ST.CLAIR\n\n10\n", "Jean-Paul"},
      {"small letters kept as written", "INPUT.MSG", "EDITOR.INF",
       "Hello\r\nAll\r\n1\r\nMcKAY Dee\r\nDora Dean\r\n", "McKAY"},
      {"Synchronet: the message in temp/, EDITOR.INF in the node folder", "temp/INPUT.MSG",
       "EDITOR.INF", "Hello\r\nAll\r\n1\r\nDee Dee\r\nDora Dean\r\n", "Dee"},
      {"an anonymous post: never the real name", "temp/INPUT.MSG", "EDITOR.INF",
       "Hello\r\nAll\r\n1\r\nAnonymous\r\nDora Dean\r\n", "Anonymous"},
      {"another message name takes MSGINF", "my message.txt", "MSGINF", "Eve Ash\r\n", "Eve"},
      {"or EDITOR.INF", "reply.txt", "Editor.Inf", "a\r\nb\r\nc\r\nFay Wray\r\n", "Fay"},
      {"MSGTMP takes no EDITOR.INF", "MSGTMP", "EDITOR.INF", "a\r\nb\r\nc\r\nStale Name\r\n", ""},
      {"INPUT.MSG takes no MSGINF", "INPUT.MSG", "MSGINF", "Stale Name\r\n", ""},
      {"DOOR.SYS is never read", "MSGTMP", "DOOR.SYS", "COM0:\r\n115200\r\n8\r\n1\r\n", ""},
      {"an empty name line", "MSGTMP", "MSGINF", "\r\nAll\r\n", ""},
      {"a line of CR alone ends too", "MSGTMP", "MSGINF", "Gil Ray\rAll\r", "Gil"},
      {"CP437 bytes, controls and NULs", "MSGTMP", "MSGINF", "\0Jos\x82\x1b[2J\x07 M\x81ller\r\n"s,
       "Jos\x82"},
      {"a name like switches and code", "MSGTMP", "MSGINF", "$(touch pwned) /MENU --help\r\n",
       "$(touch"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that an info file of an earlier one can't supply the name.
    std::filesystem::remove_all("node");
    std::filesystem::create_directories("node/temp");
    std::filesystem::current_path("node");
    writeFile("TAGLINES", "Thanks for reading, @FN@!\r\n");
    writeFile(c.message, kLetter);
    writeFile(c.infoFile, c.infoBytes);
    setMessageFile(c.message);
    run();
    // The only tagline needs @FN@, so it can't be used without a name. An untouched message
    // therefore means that no name was found.
    if (*c.firstName)
      EXPECT_EQ(readFile(c.message),
                kLetter + defaultTag(std::string("Thanks for reading, ") + c.firstName + "!"))
          << c.what;
    else
      EXPECT_EQ(readFile(c.message), kLetter) << c.what;
    EXPECT_FALSE(fileExists("pwned")) << c.what;
    // Must come before the next case, whose relative "node" would otherwise be looked for inside
    // this one.
    std::filesystem::current_path(dir_.path());
  }
}

TEST_F(MessageRun, WhichInfoFileCountsAndAGivenNameWins) {
  writeFile("TAGLINES", "Thanks for reading, @FN@!\r\n");
  std::filesystem::create_directory("temp");
  writeFile("temp/MSGTMP", kLetter);
  setMessageFile("temp/MSGTMP");
  const std::string greeting = kLetter + defaultTag("Thanks for reading, Near!");
  // The one beside the message before the current folder's.
  writeFile("temp/msginf", "Near Name\r\n");
  // Both files now hold a usable name, so the greeting tells which of them was read.
  writeFile("MSGINF", "Here Name\r\n");
  run();
  EXPECT_EQ(readFile("temp/MSGTMP"), greeting);

  // A folder of that name is no info file.
  std::filesystem::remove("temp/msginf");
  // With only a folder beside the message, the search goes on to the MSGINF of the current folder,
  // and the name becomes "Here".
  std::filesystem::create_directory("temp/MSGINF");
  writeFile("temp/MSGTMP", kLetter);
  run();
  EXPECT_EQ(readFile("temp/MSGTMP"), kLetter + defaultTag("Thanks for reading, Here!"));

  // --caller wins over the info file, for every run it is given to.
  setCallerName("Zed Zee");
  writeFile("temp/MSGTMP", kLetter);
  run();
  EXPECT_EQ(readFile("temp/MSGTMP"), kLetter + defaultTag("Thanks for reading, Zed!"));

  // Without --message no info file is read.
  setCallerName("");
  // MSGINF still lies in the current folder with a good name, so a run that finds no usable
  // tagline has not looked at it.
  setMessageFile("");
  run();
  EXPECT_GT(rowHolding("No usable taglines found!"), 0);
}

// A node folder keeps what earlier callers' editors left: beside a message of one style, the
// info file of the other style is a stale one, whatever the letter case of the message's name.
TEST_F(MessageRun, AStaleInfoFileOfTheOtherStyleIsNeverRead) {
  const std::string kStaleMsgInf = "Stale Name\r\n";
  const std::string kStaleEditorInf = "a\r\nb\r\nc\r\nSTALE NAME\r\n";
  const struct {
    const char* message;
    const char* ownInfoFile;  // "" for none
    std::string ownInfoBytes;
    const char* firstName;  // "" for no name
  } cases[] = {
      {"MSGTMP", "MSGINF", "Ann Lee\r\n", "Ann"},
      {"msgtmp", "msginf", "Ann Lee\r\n", "Ann"},
      {"MsgTmp", "MSGINF", "Ann Lee\r\n", "Ann"},
      {"msgtmp", "", "", ""},
      {"MSGTMP", "", "", ""},
      {"INPUT.MSG", "EDITOR.INF", "a\r\nb\r\nc\r\nBOB DAY\r\n", "Bob"},
      {"input.msg", "editor.inf", "a\nb\nc\nBOB DAY\n", "Bob"},
      {"Input.Msg", "EDITOR.INF", "a\r\nb\r\nc\r\nBOB DAY\r\n", "Bob"},
      {"input.msg", "", "", ""},
  };
  writeFile("TAGLINES", "Thanks for reading, @FN@!\r\n");
  for (const auto& c : cases) {
    std::filesystem::remove_all("node");
    std::filesystem::create_directory("node");
    std::filesystem::current_path("node");
    writeFile("TAGLINES", "Thanks for reading, @FN@!\r\n");
    writeFile(c.message, kLetter);
    // Both stale ones are there; the message's own style is written over its stale one.
    writeFile("MSGINF", kStaleMsgInf);
    writeFile("EDITOR.INF", kStaleEditorInf);
    if (*c.ownInfoFile) {
      std::filesystem::remove(upperCased(c.ownInfoFile));
      writeFile(c.ownInfoFile, c.ownInfoBytes);
    } else {
      std::string upper = upperCased(c.message);
      std::filesystem::remove(upper == "MSGTMP" ? "MSGINF" : "EDITOR.INF");
    }
    setMessageFile(c.message);
    run();
    if (*c.firstName)
      EXPECT_EQ(readFile(c.message),
                kLetter + defaultTag(std::string("Thanks for reading, ") + c.firstName + "!"))
          << c.message << " beside " << c.ownInfoFile;
    else
      EXPECT_EQ(readFile(c.message), kLetter) << c.message << " with no info file of its own";
    std::filesystem::current_path(dir_.path());
  }
}

// WWIV keeps a name in capitals and shows it with a capital at the start and after a blank, a
// hyphen or a point, every other letter small; an apostrophe starts nothing.
TEST_F(MessageRun, WwivCapitalsAreShownAsWwivShowsThem) {
  const struct {
    std::string editorInfName, shown, lastWord;
  } cases[] = {
      {"JEAN-PAUL ST.CLAIR", "Jean-Paul St.Clair", "St.Clair"},
      {"SAM O'NEIL-SMITH", "Sam O'neil-Smith", "O'neil-Smith"},
      {"J.R.R. TOLKIEN", "J.R.R. Tolkien", "Tolkien"},
      {"MCKAY", "Mckay", "Mckay"},
      {"R2-D2", "R2-D2", "R2-D2"},
      {"\x90MILE ZOLA", "\x90mile Zola", "Zola"},
      {"McKAY DEE", "McKAY DEE", "DEE"},  // a small letter: not WWIV's capitals, kept as written
  };
  writeFile("TAGLINES", "[@N@] [@LN@]\r\n");
  setMessageFile("input.msg");
  for (const auto& c : cases) {
    writeFile("input.msg", kLetter);
    writeFile("editor.inf", "Hello\nGeneral\n1\n" + c.editorInfName + "\nReal Name\n");
    run();
    EXPECT_EQ(readFile("input.msg"), kLetter + defaultTag("[" + c.shown + "] [" + c.lastWord + "]"))
        << c.editorInfName;
  }
}

TEST_F(MessageRun, AnInfoFileThatCannotBeReadGivesNoName) {
  writeFile("TAGLINES", "Thanks for reading, @FN@!\r\n");
  writeFile("MSGTMP", kLetter);
  writeFile("MSGINF", "Ann Lee\r\n");
  // The info file is refused, as one of another user's is; everything else opens.
  struct RefusingInfoFiles : FaultyDisk {
    int open(const char* path, int flags, mode_t mode) override {
      if (std::string_view(path).ends_with("MSGINF")) {
        errno = EACCES;
        return -1;
      }
      return FaultyDisk::open(path, flags, mode);
    }
  } disk;
  run();
  // The refusal is no error of the run: it ends just as it does when there is no info file.
  EXPECT_EQ(readFile("MSGTMP"), kLetter);
  EXPECT_GT(rowHolding("No usable taglines found!"), 0);
}

TEST_F(MessageRun, AFailedAppendTakesBackWhatItWrote) {
  // A disk that fills up part of the way through the append: the message is cut back to what it
  // was, and the report says the disk is full.
  const std::string message = std::string(4000, 'm') + "\r\n";
  writeFile("MSGTMP", message);
  writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n");
  FaultyDisk disk;
  // THETAG.TXT fits, and 20 bytes of the message's copy.
  disk.room = static_cast<std::int64_t>(kBlock.size()) + 20;
  run();
  EXPECT_EQ(reportedError(), 61);
  EXPECT_EQ(readFile("MSGTMP"), message);
  // Whole before the message was touched, and gone with the error: a BBS would take it for
  // this message's tag.
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"MSGTMP", "TAGLINES", "qcar.cfg"}));
}

TEST_F(MessageRun, AMessageLockedByAnotherProgramIsError70AtOnce) {
  writeFile("MSGTMP", kLetter);
  {
    LockHolder lock("MSGTMP", F_WRLCK, 0, 0);
    ASSERT_TRUE(lock.holds());
    run();
    EXPECT_EQ(reportedError(), 70);
    EXPECT_FALSE(fileExists("THETAG.TXT"));
  }
  int fd = ::open("MSGTMP", O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  run();
  EXPECT_EQ(reportedError(), 70);
  ::close(fd);
  EXPECT_EQ(readFile("MSGTMP"), kLetter);
  run();
  EXPECT_EQ(readFile("MSGTMP"), kLetter + kBlock);
}

}  // namespace
}  // namespace qcar::testing
