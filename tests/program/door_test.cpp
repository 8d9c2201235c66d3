// --door: a caller of a BBS names no file the sysop did not offer and plants no redirect in the
// tagline file; without it a user at their own machine keeps every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "program/program_harness.h"
#include "support/faulty_disk.h"

namespace qcar::testing {
namespace {

// "A" in the lister, then these answers to its question, then these keys.
std::vector<std::string> anotherFile(const std::vector<std::string>& answers,
                                     const std::string& then = "") {
  std::vector<std::string> keys{"A"};
  for (const std::string& answer : answers)
    for (const std::string& key : typed(answer + "\r")) keys.push_back(key);
  for (const std::string& key : typed(then)) keys.push_back(key);
  return keys;
}

// Every file and folder under the working folder, hidden ones included.
std::vector<std::string> tree() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
    names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The node folder of a BBS: the caller's drop file, and the sysop's tagline folder "tags" with
// what a caller might try to reach from it.
class DoorRun : public ProgramTest {
 protected:
  DoorRun() {
    writeFile("DOOR.SYS", "COM0:\r\nSECRET password\r\n");
    writeFile("other.tag", numberedLines(30, "SECRET node "));
    std::filesystem::create_directories("tags/sub");
    writeFile("tags/TAGLINES", numberedLines(45, "Tagline "));
    writeFile("tags/other.tag", numberedLines(41, "Other "));
    writeFile("tags/empty.tag", "");
    writeFile("tags/sub/deep.tag", numberedLines(30, "SECRET deep "));
    std::filesystem::create_directory("tags/folder.tag");
    std::filesystem::create_symlink("../DOOR.SYS", "tags/out.tag");
    std::filesystem::create_symlink("other.tag", "tags/in.tag");
    setTagFile("tags\\TAGLINES.");
    setDoorMode(true);
  }
  void setTagFile(const std::string& tagFile) {
    writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n... \r\n" + tagFile + "\r\n");
  }
  // The question asked again after this answer, on the screen a name that is nowhere gives: the
  // menu scrolled up one row, nothing listed from any other file, no tag.
  void expectAskedAgain(const std::string& answer, const std::string& firstRow = "2: Tagline 2") {
    EXPECT_EQ(row(1), firstRow) << answer;
    const std::string prompt = "\xC0 Enter Path and Name of Tagline File: " + answer;
    EXPECT_EQ(row(23).substr(0, prompt.size()), prompt) << answer;
    EXPECT_EQ(row(24), "  Enter Path and Name of Tagline File:") << answer;
    EXPECT_EQ(rowHolding("SECRET"), 0) << answer;
    EXPECT_EQ(reportedError(), 0) << answer;
    EXPECT_FALSE(fileExists("THETAG.TXT")) << answer;
  }
};

TEST_F(DoorRun, AnotherFileTakesOnlyPlainNamesInTheTaglineFolder) {
  const std::string refused[] = {
      "/etc/passwd",  "../DOOR.SYS",        "..\\DOOR.SYS",  dir_.path() + "/DOOR.SYS",
      "DOOR.SYS",     "..",                 ".",             "...",
      "sub/deep.tag", "sub\\deep.tag",      "C:OTHER.TAG",   "c:\\tags\\other.tag",
      "missing.tag",  "empty.tag",          "folder.tag",    "out.tag",  // a link leading out
  };
  const std::vector<std::string> before = tree();
  for (const std::string& answer : refused) {
    run("/MENU", anotherFile({answer}));
    expectAskedAgain(answer);
    EXPECT_EQ(tree(), before) << answer;  // nothing created, not even an empty file
  }

  const struct {
    const char* answer;
    const char* firstRow;
  } taken[] = {
      {"other.tag", "1: Other 1"},
      {"OTHER.TAG.", "1: Other 1"},  // by the DOS name rules
      {"in.tag", "1: Other 1"},      // a link that stays in the folder
      {"taglines", "1: Tagline 1"},
  };
  for (const auto& t : taken) {
    run("/MENU", anotherFile({"/etc/passwd", t.answer}));
    EXPECT_EQ(row(1), t.firstRow) << t.answer;
    EXPECT_EQ(row(24).substr(0, 20), "\xC0               Quip") << t.answer;
  }
  run("/MENU", anotherFile({"../DOOR.SYS", "other.tag"}, "T3\r"));
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Other 3"));
}

// Someone who may write into the tagline folder swaps its names for links that lead out of it,
// at every moment of a run that takes a file there: what was checked is what is listed and
// chosen, or nothing is; never a line of the file outside.
TEST_F(DoorRun, AnotherFileHoldsWhatItCheckedWhateverIsSwappedMeanwhile) {
  auto restore = [] {
    for (const char* name : {"tags/in.tag", "tags/other.tag"}) std::filesystem::remove(name);
    std::filesystem::create_symlink("other.tag", "tags/in.tag");
    writeFile("tags/other.tag", numberedLines(41, "Other "));
  };
  for (const char* answer : {"in.tag", "other.tag"}) {
    for (const char* then : {"T3\r", "R"}) {
      int looks = 0;
      {
        FaultyDisk disk;
        disk.beforeLook = [&looks] { ++looks; };
        run("/MENU", anotherFile({answer}, then));
      }
      ASSERT_GT(looks, 10);
      for (int look = 1; look <= looks; ++look) {
        SCOPED_TRACE(std::string(answer) + " then " + then + ", swapped at look " +
                     std::to_string(look));
        restore();
        FaultyDisk disk;
        int seen = 0;
        disk.beforeLook = [&] {
          if (++seen != look) return;
          for (const char* name : {"tags/in.tag", "tags/other.tag"}) {
            std::filesystem::remove(name);
            std::filesystem::create_symlink("../other.tag", name);  // the node's SECRET lines
          }
        };
        run("/MENU", anotherFile({answer}, then));
        EXPECT_EQ(rowHolding("SECRET"), 0);
        EXPECT_EQ(readFile("THETAG.TXT").find("SECRET"), std::string::npos);
      }
    }
  }
  restore();
}

TEST_F(DoorRun, ATaglineFileInTheCurrentFolderOffersNoOtherFile) {
  // The node folder holds the caller's drop files: no name is taken there, however it is written.
  std::filesystem::rename("tags/TAGLINES", "TAGLINES");
  for (const std::string& tagFile :
       {std::string("TAGLINES."), std::string(".\\TAGLINES"), dir_.path() + "/TAGLINES",
        std::string("tags/../TAGLINES")}) {
    setTagFile(tagFile);
    for (const char* answer : {"other.tag", "DOOR.SYS", "TAGLINES", "qcar.cfg"}) {
      run("/MENU", anotherFile({answer}));
      expectAskedAgain(answer);
    }
  }
}

TEST_F(DoorRun, AnEmptyAnswerIsStillError52) {
  run("/MENU", anotherFile({""}));
  EXPECT_EQ(reportedError(), 52);
}

TEST_F(DoorRun, WithoutDoorModeAnyPathIsTaken) {
  setDoorMode(false);
  run("/MENU", anotherFile({"other.tag"}));
  EXPECT_EQ(row(1), "1: SECRET node 1");
  // A file shorter than a page ends the lister with its last line: the tag.
  run("/MENU", anotherFile({dir_.path() + "\\DOOR.SYS"}));
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("SECRET password"));
  run("/MENU", anotherFile({"tags/sub/deep.tag"}));
  EXPECT_EQ(row(1), "1: SECRET deep 1");
}

TEST_F(DoorRun, ATypedRedirectIsTheTagButIsNotAppended) {
  const struct {
    const char* typed;
    bool appended;
  } cases[] = {
      {"@FILE@/etc/shadow", false},
      {"Hi @file@../node2/MSGTMP", false},
      {"@FN@ @FILE@DOOR.SYS", false},  // a redirect once a caller's name is known
      {"@R@@FILE@DOOR.SYS", false},    // a redirect outside centre mode
      {";@FILE@DOOR.SYS", true},       // a comment is never followed
      {"@FIL E@DOOR.SYS", true},
      {"A plain quip", true},
  };
  const std::string taglines = numberedLines(3, "Tagline ");
  for (const auto& c : cases) {
    writeFile("tags/TAGLINES", taglines);
    run("/INPUT", typed(std::string(c.typed) + "\r"));
    EXPECT_EQ(readFile("tags/TAGLINES"), c.appended ? taglines + c.typed + "\r\n" : taglines)
        << c.typed;
    // The tag as a run without --door writes it.
    std::string inDoor = readFile("THETAG.TXT");
    setDoorMode(false);
    writeFile("tags/TAGLINES", taglines);
    run("/INPUT", typed(std::string(c.typed) + "\r"));
    EXPECT_EQ(readFile("tags/TAGLINES"), taglines + c.typed + "\r\n") << c.typed;
    EXPECT_EQ(inDoor, readFile("THETAG.TXT")) << c.typed;
    setDoorMode(true);
  }
  EXPECT_EQ(readFile("THETAG.TXT").find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace qcar::testing
