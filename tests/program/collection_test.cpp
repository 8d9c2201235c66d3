// The collection grows by itself and never holds a copy: /INPUT adds no line the tagline file
// holds already, and the lister's K keeps the answered message's tagline, once.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/palette.h"
#include "files/appends.h"
#include "files/line_rules.h"
#include "output/message_tag.h"
#include "program/program_harness.h"
#include "settings/settings.h"
#include "support/faulty_disk.h"
#include "support/other_process.h"
#include "system/run_state.h"

namespace qcar::testing {
namespace {

const std::string kAlready = "[Already in the Tagline File...]";

using CopyRun = ProgramTest;

TEST_F(CopyRun, TypedLinesTheFileHoldsAreNotAddedAgain) {
  const std::string modems = "Never trust a computer you cannot lift.\r\n";
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> keys;
    Charset terminal;
    bool added;
  } cases[] = {
      {"case and blanks", modems, typed("never TRUST a computer   you cannot lift.  \r"),
       Charset::Cp437, false},
      {"blanks in front", modems, typed("   Never trust a computer you cannot lift.\r"),
       Charset::Cp437, false},
      {"a word more", modems, typed("Never trust a computer you cannot lift!\r"), Charset::Cp437,
       true},
      {"a blank less", modems, typed("Never trust a computer you cannotlift.\r"), Charset::Cp437,
       true},
      {"a CP437 file, a UTF-8 terminal", "Caf\x82 AU LAIT\r\nOther\r\n",
       typedUtf8("CAFÉ au lait\r"), Charset::Utf8, false},
      {"a UTF-8 file, a CP437 terminal", "Caf\xc3\xa9 au lait\r\n", typed("CAF\x90 au lait\r"),
       Charset::Cp437, false},
      {"a line in LF, the data ended by a Ctrl-Z",
       "x\nNever trust a computer you cannot lift.\n\x1a", typed("NEVER TRUST A COMPUTER YOU CANNOT LIFT.\r"),
       Charset::Cp437, false},
      {"nothing typed, a blank line there", "A\r\n  \r\nB\r\n", typed("\r"), Charset::Cp437, false},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", c.file);
    runState.terminalCharset = c.terminal;
    run("/INPUT", c.keys);
    std::string typedLine;
    for (const std::string& key : c.keys)
      if (key != "\r") typedLine += key;
    if (c.added) {
      EXPECT_NE(readFile("TAGLINES"), c.file) << c.what;
      EXPECT_EQ(rowHolding(kAlready), 0) << c.what;
    } else {
      EXPECT_EQ(readFile("TAGLINES"), c.file) << c.what;
      // Said under the block, where it stays on the last screen.
      int rule = rowHolding(std::string(80, '\xCD'));
      EXPECT_EQ(row(rowHolding(kAlready)), kAlready) << c.what;
      EXPECT_GT(rowHolding(kAlready), rule) << c.what;
      EXPECT_EQ(screen().cell(rowHolding(kAlready), 1).foreground, kAlreadyInTagFile.foreground);
    }
  }
  // The tag is the line as typed, whatever the file holds.
  writeFile("TAGLINES", modems);
  runState.terminalCharset = Charset::Cp437;
  run("/INPUT", typed("never TRUST a computer   you cannot lift.\r"));
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("never TRUST a computer   you cannot lift."));
}

TEST_F(CopyRun, AddedOnceFromOneRunToTheNext) {
  writeFile("TAGLINES", "Old quip\r\n");
  for (int i = 0; i < 3; ++i) run("/INPUT", typed("A new quip\r"));
  EXPECT_EQ(readFile("TAGLINES"), "Old quip\r\nA new quip\r\n");
  EXPECT_GT(rowHolding(kAlready), 0);
}

// The reply being written, with the quoted text of the one it answers.
class KeepRun : public ProgramTest {
 protected:
  KeepRun() {
    writeFile("TAGLINES", numberedLines(30));
    setMessageFile("MSGTMP");
  }
  // The reply with these lines, ended by CR LF.
  void reply(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    writeFile("MSGTMP", bytes);
  }
};

TEST_F(KeepRun, KKeepsTheQuotedTaglineOfEachStyle) {
  const std::string modems = "Old modems never die, they just lose their carrier.";
  const struct {
    const char* what;
    std::vector<std::string> reply;
    std::string quotes;  // QUOTES.TXT beside the reply, when not empty
  } cases[] = {
      {"FidoNet initials", {" JC> Hello,", " JC> ... " + modems, "", "My answer."}, ""},
      {"initials, no blank in front", {"JC> ... " + modems, "My answer."}, ""},
      {"Synchronet's quotes", {" > Hello,", " > ... " + modems, "My answer."}, ""},
      {"WWIV's coloured quotes",
       {"\x03" "1JC\x03" "7> \x03" "5... " + modems + "\x03" "0", "My answer."}, ""},
      {"internet quotes", {">> ... An older one", "> ... " + modems, "My answer."}, ""},
      {"centred", {" JC>                ... " + modems + " ...", "My answer."}, ""},
      {"Synchronet's QUOTES.TXT", {"My answer."},
       "Hello,\r\n\r\n... " + modems + "\r\n-+- QCAR v1.6 [R]\r\n"},
      {"WWIV's quotes.txt", {"My answer."},
       "JOHN CARTER #2 @1\r\nMonday\r\n\x04" "0MSGID: 1:2/3 4\r\nHello,\r\n... " + modems +
           "\r\n\r\n--- WWIV 5.9\r\n * Origin: Board (1:2/3)\r\n"},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", numberedLines(30));
    reply(c.reply);
    std::filesystem::remove("QUOTES.TXT");
    std::filesystem::remove("quotes.txt");
    if (!c.quotes.empty()) writeFile(c.what[0] == 'W' ? "quotes.txt" : "QUOTES.TXT", c.quotes);
    std::string before = readFile("MSGTMP");
    run("/MENU", {"k"});
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag(modems)) << c.what;
    EXPECT_EQ(readFile("TAGLINES"), numberedLines(30) + modems + "\r\n") << c.what;
    EXPECT_EQ(readFile("MSGTMP"), before + defaultTag(modems)) << c.what;
    EXPECT_EQ(rowHolding(kAlready), 0) << c.what;
  }
}

TEST_F(KeepRun, TheMenuOffersKOnlyWithATaglineToKeep) {
  reply({" JC> ... Old modems never die.", "My answer."});
  run("/MENU", {"q"});
  EXPECT_EQ(row(22), "\xB3       [T] to input tagline #, [Q]uit, [S]earch, [+] Forward, [-] Back       \xB3");
  EXPECT_EQ(row(23), "\xB3       [A]nother Tagline File   [R]andom Tagline   [K]eep Their Tagline      \xB3");
  EXPECT_EQ(screen().cell(23, 66).foreground, kListerMenu.foreground);
  EXPECT_EQ(screen().cell(23, 74).foreground, kListerFrame.foreground);

  // Nothing to keep: the menu, the page and every cell as a run without a message draws them.
  setMessageFile("");
  run("/MENU", {"q"});
  const ScreenModel without = screen();
  EXPECT_EQ(row(23), "\xB3               [A]nother Tagline File        [R]andom Tagline                \xB3");
  setMessageFile("MSGTMP");
  const std::vector<std::vector<std::string>> nothing = {
      {"No quotes at all.", "My answer."},
      {" JC> Quoted, but no tagline.", "My answer."},
      {"... My own line, not quoted."},
      {" JC> ... TAGLINE   15"},  // the file holds it, in other case and blanks
      {" JC> ... "},
  };
  for (const auto& lines : nothing) {
    reply(lines);
    run("/MENU", {"k", "q"});
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(screen().cell(r, col), without.cell(r, col)) << lines[0] << " " << r << "," << col;
    // K did nothing: Q ended the run, with no tag and nothing added.
    EXPECT_EQ(keysLeft(), 0u);
    EXPECT_FALSE(fileExists("THETAG.TXT")) << lines[0];
    EXPECT_EQ(readFile("TAGLINES"), numberedLines(30)) << lines[0];
  }
}

TEST_F(KeepRun, TheMenuKeepsOfferingKOnEveryPageAndForAnotherFileThatLacksIt) {
  reply({" JC> ... Tagline 50", "My answer."});
  writeFile("TAGLINES", numberedLines(45));
  writeFile("MORE", numberedLines(60));
  run("/MENU", {"+", "q"});
  EXPECT_EQ(row(1), "21: Tagline 21");
  EXPECT_EQ(rowHolding("[K]eep Their Tagline"), 23);
  // The other file holds it already: no K there, and K does nothing.
  std::vector<std::string> keys = {"a"};
  for (const std::string& key : typed("MORE\r")) keys.push_back(key);
  keys.push_back("k");
  keys.push_back("q");
  run("/MENU", keys);
  EXPECT_EQ(rowHolding("[K]eep Their Tagline"), 0);
  EXPECT_FALSE(fileExists("THETAG.TXT"));
}

// Two nodes at once: while this run waits for the append lock, the other node, which holds it,
// adds the same line. This run then finds it there and adds nothing.
void addedMeanwhileByAnotherNode(const std::string& line, FaultyDisk& disk,
                                 std::optional<LockHolder>& otherNode) {
  otherNode.emplace("TAGLINES", F_WRLCK, kAppendLockByte, 1);
  ASSERT_TRUE(otherNode->holds());
  disk.atPause = [line, &otherNode] {
    if (!otherNode) return;
    std::ofstream("TAGLINES", std::ios::binary | std::ios::app) << line << "\r\n";
    otherNode.reset();
  };
}

TEST_F(KeepRun, TwoNodesKeepingOneLineAtOnceAddItOnce) {
  reply({" JC> ... A quip of theirs", "My answer."});
  FaultyDisk disk;
  std::optional<LockHolder> otherNode;
  addedMeanwhileByAnotherNode("a quip OF THEIRS", disk, otherNode);
  run("/MENU", {"k"});
  EXPECT_GT(disk.paused.count(), 0);
  EXPECT_EQ(readFile("TAGLINES"), numberedLines(30) + "a quip OF THEIRS\r\n");
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("A quip of theirs"));
  EXPECT_GT(rowHolding(kAlready), 0);
}

TEST_F(CopyRun, TwoNodesTypingOneLineAtOnceAddItOnce) {
  writeFile("TAGLINES", "Old quip\r\n");
  FaultyDisk disk;
  std::optional<LockHolder> otherNode;
  addedMeanwhileByAnotherNode("A NEW  QUIP", disk, otherNode);
  run("/INPUT", typed("A new quip\r"));
  EXPECT_GT(disk.paused.count(), 0);
  EXPECT_EQ(readFile("TAGLINES"), "Old quip\r\nA NEW  QUIP\r\n");
  EXPECT_GT(rowHolding(kAlready), 0);
}

TEST_F(KeepRun, StrangersPlantNoRedirectAndNoControls) {
  const struct {
    const char* what;
    std::string quoted;
    std::string tag;
    bool added;
  } cases[] = {
      {"a redirect", " EV> ... @FILE@/etc/passwd", "@FILE@/etc/passwd", false},
      {"a redirect in lower case", " EV> ... see @file@../DOOR.SYS", "see @file@../DOOR.SYS",
       false},
      {"escape sequences", " EV> ... \x1b[2J\x1b[1;31mRed\x1b[0m alert\x1b]0;owned\x07",
       "Red alert", true},
      {"control bytes", " EV> ... Bell\x07 and\x08 back\x7f", "Bell and back", true},
      // A line the tagline file could not read back (error 14 for every later run that reads
      // that far) is the tag, but stays out of the file; one at the limit goes in.
      {"a line too long to read back", " EV> ... " + std::string(40000, 'z'),
       std::string(40000, 'z'), false},
      {"a line at the limit", " EV> ... " + std::string(kMaxLineLength, 'z'),
       std::string(kMaxLineLength, 'z'), true},
      {"CP437 box lines, too long in UTF-8", " EV> ... " + std::string(12000, '\xcd'),
       std::string(12000, '\xcd'), false},
  };
  for (bool door : {true, false}) {
    setDoorMode(door);
    for (const auto& c : cases) {
      writeFile("TAGLINES", numberedLines(30));
      reply({c.quoted, "My answer."});
      run("/MENU", {"k"});
      EXPECT_EQ(readFile("THETAG.TXT"), defaultTag(c.tag)) << c.what << " door " << door;
      EXPECT_EQ(readFile("TAGLINES"), numberedLines(30) + (c.added ? c.tag + "\r\n" : ""))
          << c.what << " door " << door;
    }
  }
  setDoorMode(false);
}

}  // namespace
}  // namespace qcar::testing
