// THETAG.TXT and qcar.cfg are put in place whole or not at all and never written through a
// link; a full disk or a folder that refuses writing ends in its own error and leaves no half.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program/program_harness.h"
#include "settings/settings.h"
#include "support/faulty_disk.h"

namespace qcar::testing {
namespace {

const char kDefaultConfig[] = "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n";
const char kSysopText[] = "The sysop's own file\r\n";

using WrittenFiles = ProgramTest;

TEST_F(WrittenFiles, LinksNamedLikeTheFilesAreReplacedNeverWrittenThrough) {
  enum class Link { Symbolic, Hard, ToNothing };
  const struct {
    const char* name;
    Link link;
    const char* victim;  // what the linked file holds: an empty qcar.cfg gets the defaults
  } cases[] = {
      {"THETAG.TXT", Link::Symbolic, kSysopText},
      {"THETAG.TXT", Link::Hard, kSysopText},
      {"THETAG.TXT", Link::ToNothing, nullptr},
      {"qcar.cfg", Link::Symbolic, ""},
      {"qcar.cfg", Link::Hard, ""},
      {"qcar.cfg", Link::ToNothing, nullptr},
  };
  std::filesystem::create_directory("sysop");
  for (const auto& c : cases) {
    const std::string what = std::string(c.name) + " as link " + std::to_string(int(c.link));
    for (const std::string& name : folderEntries())
      if (name != "sysop") std::filesystem::remove(name);
    writeFile("TAGLINES", "Cats make poor typists.\r\n");
    if (c.victim) {
      writeFile("sysop/file", c.victim);
      ageFile("sysop/file");  // an empty qcar.cfg untouched for a while gets the defaults
    }
    if (c.link == Link::Hard)
      std::filesystem::create_hard_link("sysop/file", c.name);
    else
      std::filesystem::create_symlink(c.link == Link::Symbolic ? "sysop/file" : "sysop/nothing",
                                      c.name);
    RunOutcome outcome = run();
    EXPECT_EQ(outcome.status, 0) << what;
    EXPECT_EQ(reportedError(), 0) << what;
    if (c.victim)
      EXPECT_EQ(readFile("sysop/file"), c.victim) << what;
    else
      EXPECT_EQ(folderEntries("sysop"), std::vector<std::string>{}) << what;  // nothing created
    EXPECT_FALSE(std::filesystem::is_symlink(c.name)) << what;
    EXPECT_EQ(std::filesystem::hard_link_count(c.name), 1u) << what;
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Cats make poor typists.")) << what;
    EXPECT_EQ(readFile("qcar.cfg"), kDefaultConfig) << what;
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "THETAG.TXT", "qcar.cfg", "sysop"}))
        << what;  // and no temporary
    if (c.victim) std::filesystem::remove("sysop/file");
  }
}

TEST_F(WrittenFiles, AConfigurationLinkedToARealFileIsReadThroughTheLink) {
  std::filesystem::create_directory("sysop");
  writeFile("sysop/node.cfg", "NO\r\nNO\r\nNO\r\n>> \r\nTAGLINES.\r\n");
  writeFile("TAGLINES", "Quip\r\n");
  std::filesystem::create_symlink("sysop/node.cfg", "qcar.cfg");
  run();
  EXPECT_EQ(readFile("THETAG.TXT"), " \r>> Quip\r\n--- QCAR v1.6 [R]\r\n\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink("qcar.cfg"));
}

TEST_F(WrittenFiles, ATaglineFileLinkedToNothingHasNoTaglinesAndStaysALink) {
  std::filesystem::create_symlink("nowhere/TAGLINES", "TAGLINES");
  run();
  EXPECT_GT(rowHolding("No taglines found!"), 0);
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  EXPECT_TRUE(std::filesystem::is_symlink("TAGLINES"));
}

TEST_F(WrittenFiles, ARunThatFailsInTheWriterLeavesNoThetag) {
  // Error 5 after the header lines: a tagline too long to centre.
  writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n`... \r\nTAGLINES.\r\n");
  writeFile("TAGLINES", std::string(72, 't') + "\r\n");
  writeFile("THETAG.TXT", defaultTag("An earlier run's tag"));
  run();
  EXPECT_EQ(reportedError(), 5);
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "qcar.cfg"}));
}

TEST_F(WrittenFiles, EveryRunThatWritesNoTagLeavesNoThetag) {
  // An earlier run's tag, in two letter cases: a BBS that appends what it finds after this run
  // must find nothing.
  std::string page;
  for (int i = 1; i <= 45; ++i) page += "Tagline " + std::to_string(i) + "\r\n";
  const struct {
    const char* what;
    std::string taglines;
    std::string tail;
    std::vector<std::string> keys;
  } cases[] = {
      {"Q in the lister", page, "/MENU", {"Q"}},
      {"the caller gone at the menu", page, "/MENU", {}},
      {"the caller gone at the entry", page, "/INPUT", {}},
      {"the help screen", page, "/?", {}},
      {"no taglines", "", "", {}},
      {"no usable taglines", ";only a comment\r\n", "", {}},
      {"an error report", "@FILE@gone.tag\r\n", "", {}},
      {"an empty answer to A", page, "/MENU", typed("A\r")},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", c.taglines);
    writeFile("THETAG.TXT", defaultTag("For the caller before"));
    writeFile("thetag.txt", defaultTag("For the caller before that"));
    RunOutcome outcome = run(c.tail, c.keys);
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "qcar.cfg"})) << c.what;
  }
}

TEST_F(WrittenFiles, TheTagTakesTheNameTheOldOneHad) {
  // The DOS rules take THETAG.TXT itself, else the first other case of it in byte order.
  const struct {
    std::vector<std::string> before;
    const char* written;
  } cases[] = {
      {{"thetag.txt"}, "thetag.txt"},
      {{"THETAG.TXT", "thetag.txt"}, "THETAG.TXT"},
      {{"thetag.txt", "TheTag.Txt"}, "TheTag.Txt"},
      {{}, "THETAG.TXT"},
  };
  writeFile("qcar.cfg", kDefaultConfig);
  writeFile("TAGLINES", "Cats make poor typists.\r\n");
  for (const auto& c : cases) {
    for (const std::string& name : c.before) writeFile(name, "old");
    run();
    std::vector<std::string> expected{c.written, "TAGLINES", "qcar.cfg"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(), expected) << c.written;
    EXPECT_EQ(readFile(c.written), defaultTag("Cats make poor typists.")) << c.written;
    std::filesystem::remove(c.written);
  }
}

TEST_F(WrittenFiles, AnOldTagThatCannotBeRemovedEndsIn75BeforeAnythingElse) {
  writeFile("TAGLINES", "Cats make poor typists.\r\n");
  std::filesystem::create_directories("thetag.txt/inside");
  for (const char* tail : {"", "/?"}) {
    run(tail);
    EXPECT_EQ(reportedError(), 75) << tail;
    EXPECT_EQ(row(6), "Error Occured: Error number 75.") << tail;  // under the banner
    EXPECT_FALSE(fileExists("qcar.cfg")) << tail;
    EXPECT_TRUE(fileExists("thetag.txt/inside")) << tail;
  }
}

TEST_F(WrittenFiles, AnOldTagTheFolderWillNotLetGoEndsIn75) {
  // A removal refused, as in a folder of another user's with the sticky bit: the report, and
  // nothing read or made.
  writeFile("TAGLINES", "Cats make poor typists.\r\n");
  writeFile("THETAG.TXT", defaultTag("For the caller before"));
  for (int refusal : {EACCES, EPERM, EROFS}) {
    SCOPED_TRACE(refusal);
    struct RefusingRemoval : FaultyDisk {
      int unlink(const char* path) override {
        if (std::string_view(path) == "THETAG.TXT") {
          errno = failure;
          return -1;
        }
        return FaultyDisk::unlink(path);
      }
      int failure = 0;
    } disk;
    disk.failure = refusal;
    run();
    EXPECT_EQ(reportedError(), 75);
    EXPECT_EQ(row(6), "Error Occured: Error number 75.");
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "THETAG.TXT"}));
  }
}

TEST_F(WrittenFiles, AReadOnlyConfigurationIsReadButNeverReplaced) {
  // As its owner sees it, who is not root: a filled one is read, an empty one is refused with
  // 75 and stays as it was.
  writeFile("TAGLINES", "Cats make poor typists.\r\n");
  const struct {
    const char* config;
    int error;
  } cases[] = {
      {"NO\r\nNO\r\nNO\r\n>> \r\nTAGLINES.\r\n", 0},
      {"", 75},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("qcar.cfg");
    writeFile("qcar.cfg", c.config);
    ageFile("qcar.cfg");
    std::filesystem::permissions("qcar.cfg", std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
    FaultyDisk disk;
    disk.asOwner = true;
    run();
    EXPECT_EQ(reportedError(), c.error) << c.config;
    EXPECT_EQ(readFile("qcar.cfg"), c.config);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status("qcar.cfg").permissions() & fs::perms::owner_write, fs::perms::none);
    if (c.error == 0) {
      EXPECT_EQ(readFile("THETAG.TXT"),
                " \r>> Cats make poor typists.\r\n--- QCAR v1.6 [R]\r\n\r\n");
    }
  }
}

TEST_F(WrittenFiles, EveryFolderWithATemporaryIsSweptByALaterRun) {
  // Temporaries of killed writers, stale and unlocked, in the node folder, the --config folder
  // and the message's folder; and a fresh one, whose writer may still be at work, in each.
  std::filesystem::create_directories("conf");
  std::filesystem::create_directories("temp");
  writeFile("conf/node1.cfg", kDefaultConfig);
  writeFile("TAGLINES", "Cats make poor typists.\r\n");
  writeFile("temp/MSGTMP", "Hi\r\n");
  const std::vector<std::string> folders = {".", "conf", "temp"};
  for (const std::string& folder : folders) {
    writeFile(folder + "/.qcar-THETAG.TXT-0badf00d.tmp", "stale");
    ageFile(folder + "/.qcar-THETAG.TXT-0badf00d.tmp");
    writeFile(folder + "/.qcar-THETAG.TXT-0000beef.tmp", "fresh");
    writeFile(folder + "/.qcar-not-ours.tmp", "not a name qcar makes");
    ageFile(folder + "/.qcar-not-ours.tmp");
  }
  setConfigFile("conf/node1.cfg");
  setMessageFile("temp/MSGTMP");
  run();
  EXPECT_EQ(reportedError(), 0);
  EXPECT_EQ(readFile("temp/MSGTMP"), "Hi\r\n" + defaultTag("Cats make poor typists."));
  for (const std::string& folder : folders) {
    std::vector<std::string> left;
    for (const std::string& name : folderEntries(folder))
      if (name.starts_with(".qcar-")) left.push_back(name);
    EXPECT_EQ(left, (std::vector<std::string>{".qcar-THETAG.TXT-0000beef.tmp",
                                              ".qcar-not-ours.tmp"}))
        << folder;
  }
}

TEST_F(WrittenFiles, AFullDiskEndsIn61AndLeavesNoHalf) {
  writeFile("qcar.cfg", kDefaultConfig);
  const std::string taglines = "Cats make poor typists.\r\n";
  writeFile("TAGLINES", taglines);
  // An earlier run's tag, under a second name too.
  writeFile("THETAG.TXT", defaultTag("An earlier run's tag"));
  std::filesystem::create_hard_link("THETAG.TXT", "kept");
  FaultyDisk disk;

  // Room for part of the typed line: it is taken back.
  disk.room = 6;
  run("/INPUT", typed("A new tagline\r"));
  EXPECT_EQ(reportedError(), 61);
  EXPECT_EQ(readFile("TAGLINES"), taglines);

  // Room for part of the tag: none is left, and no temporary.
  disk.room = 20;
  run();
  EXPECT_EQ(reportedError(), 61);
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "kept", "qcar.cfg"}));
  EXPECT_EQ(readFile("kept"), defaultTag("An earlier run's tag"));

  // Room for part of the defaults of a missing qcar.cfg: no qcar.cfg, not even an empty one.
  std::filesystem::remove("qcar.cfg");
  disk.room = 10;
  run();
  EXPECT_EQ(reportedError(), 61);
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "kept"}));
}

TEST_F(WrittenFiles, AFolderThatRefusesWritingEndsIn75) {
  // As in a folder of another user's, and on a read-only mount: no qcar.cfg can be made
  // there, then no THETAG.TXT.
  writeFile("TAGLINES", "Cats\r\n");
  for (int refusal : {EACCES, EROFS}) {
    SCOPED_TRACE(refusal);
    std::filesystem::remove("qcar.cfg");
    FaultyDisk disk;
    disk.refusal = refusal;
    run();
    EXPECT_EQ(reportedError(), 75);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"TAGLINES"});
    disk.refusal = 0;
    writeFile("qcar.cfg", kDefaultConfig);
    disk.refusal = refusal;
    run();
    EXPECT_EQ(reportedError(), 75);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "qcar.cfg"}));
  }
}

// The defaults of a missing qcar.cfg appear whole under its name or not at all: at every moment
// a run may be killed, qcar.cfg is missing or whole, never empty or half.
TEST_F(WrittenFiles, TheDefaultsAppearWholeOrNotAtAll) {
  writeFile("TAGLINES", "Cats\r\n");
  FaultyDisk disk;
  std::set<std::string> seen;
  disk.beforeChange = [&seen] {
    seen.insert(fileExists("qcar.cfg") ? "qcar.cfg: " + readFile("qcar.cfg") : "none");
  };
  run();
  EXPECT_EQ(reportedError(), 0);
  EXPECT_EQ(seen, (std::set<std::string>{"none", std::string("qcar.cfg: ") + kDefaultConfig}));
  EXPECT_EQ(readFile("qcar.cfg"), kDefaultConfig);
}

// A whole run on a disk whose every call a signal interrupts once, or that takes one byte a
// write: the same files as on a plain disk.
TEST_F(WrittenFiles, InterruptedCallsAndShortWritesChangeNothing) {
  for (bool interrupting : {false, true}) {
    SCOPED_TRACE(interrupting);
    for (const std::string& name : folderEntries()) std::filesystem::remove(name);
    writeFile("TAGLINES", "Cats make poor typists.");
    FaultyDisk disk;
    disk.interrupting = interrupting;
    disk.mostPerWrite = interrupting ? 0 : 1;
    run("/INPUT", typed("A new tagline\r"));
    EXPECT_EQ(reportedError(), 0);
    EXPECT_EQ(readFile("qcar.cfg"), kDefaultConfig);
    EXPECT_EQ(readFile("TAGLINES"), "Cats make poor typists.\r\nA new tagline\r\n");
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("A new tagline"));
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "THETAG.TXT", "qcar.cfg"}));
    if (interrupting) {
      EXPECT_GT(disk.interruptions, 10);
    }
  }
}

}  // namespace
}  // namespace qcar::testing
