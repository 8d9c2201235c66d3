// --config: the configuration read from a file of the sysop's choosing, everything else where
// the run is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "program/program_harness.h"

namespace qcar::testing {
namespace {

// Runs the program with its configuration at a path set through setConfigFile and checks which
// files it reads, creates or reports on. The fixture puts a TAGLINES with different text in the
// run's folder and in conf, so the tag written shows which of the two was read. kDefaultConfig
// holds the exact bytes expected in a configuration the run creates itself.
const char kDefaultConfig[] = "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n";

class ConfigFileRun : public ProgramTest {
 protected:
  ConfigFileRun() {
    std::filesystem::create_directory("conf");
    writeFile("TAGLINES", "From the run's folder\r\n");
    writeFile("conf/TAGLINES", "From the configuration's folder\r\n");
  }
};

TEST_F(ConfigFileRun, AMissingOrEmptyFileIsCreatedThereAndTheRestStaysHere) {
  setConfigFile("conf/node1.cfg");
  for (bool emptyFirst : {false, true}) {
    // The first pass leaves the file missing, the second puts an empty one there. Removing a name
    // that does not exist only returns false, so the first pass needs no check.
    std::filesystem::remove("conf/node1.cfg");
    if (emptyFirst) {
      writeFile("conf/node1.cfg", "");
      ageFile("conf/node1.cfg");
    }
    run();
    EXPECT_EQ(readFile("conf/node1.cfg"), kDefaultConfig);
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("From the run's folder"));
    EXPECT_FALSE(fileExists("qcar.cfg"));
    EXPECT_FALSE(fileExists("conf/THETAG.TXT"));
  }
}

TEST_F(ConfigFileRun, TheFileIsReadInPlaceOfQcarCfg) {
  writeFile("qcar.cfg", "Not this one\r\nNO\r\nNO\r\n... \r\nTAGLINES.\r\n");
  writeFile("conf/shared.cfg",
            "From conf\r\nNO\r\nNO\r\n>> \r\nconf\\TAGLINES.\r\n");
  // An absolute path, as a BBS's command line gives it; the tagline path inside is DOS-style
  // and taken from the run's folder.
  setConfigFile(dir_.path() + "/conf/shared.cfg");
  run();
  // Three lines of shared.cfg show here: the first as heading, the fourth as the prefix ">> ", the
  // fifth as the file the tagline came from.
  EXPECT_EQ(readFile("THETAG.TXT"), " \rFrom conf\r\n>> From the configuration's folder\r\n"
                                    "--- QCAR v1.6 [R]\r\n\r\n");
}

TEST_F(ConfigFileRun, ThePathIsTakenAsWrittenWithoutTheDosNameRules) {
  // As a DOS name, "QCAR.CFG" would be the file qcar.cfg names, "a\b.cfg." would be b.cfg in
  // folder a, and "c:x.cfg" would be a drive.
  writeFile("QCAR.CFG", "Upper case\r\nNO\r\nNO\r\n... \r\nTAGLINES.\r\n");
  for (const char* path : {"qcar.cfg", "a\\b.cfg.", "c:x.cfg"}) {
    setConfigFile(path);
    run();
    EXPECT_EQ(readFile(path), kDefaultConfig) << path;
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("From the run's folder")) << path;
  }
  EXPECT_EQ(readFile("QCAR.CFG"), "Upper case\r\nNO\r\nNO\r\n... \r\nTAGLINES.\r\n");
}

TEST_F(ConfigFileRun, TheScreensNameTheFileGiven) {
  writeFile("TAGLINES", "");
  setConfigFile("conf/node1.cfg");
  run();
  EXPECT_EQ(row(5), "No taglines found!............]");
  EXPECT_EQ(row(7), "  in the last of the conf/node1.cfg file.");
  // The configuration created by the first run is still in place. TAGLINES is no longer empty but
  // holds only a comment line, which brings up a different screen.
  writeFile("TAGLINES", ";nothing to choose\r\n");
  run();
  EXPECT_GT(rowHolding("  Add taglines to the file named in the last line of conf/node1.cfg."), 0);
}

TEST_F(ConfigFileRun, AFileThatCannotBeThereEndsInTheErrorReport) {
  const struct {
    const char* what;
    const char* path;
    int code;
  } cases[] = {
      {"a folder that does not exist", "missing/node1.cfg", 76},
      {"a file on the way", "TAGLINES/node1.cfg", 76},
      {"a folder", "conf", 75},
      {"a folder, with a slash", "conf/", 75},
  };
  for (const auto& c : cases) {
    setConfigFile(c.path);
    RunOutcome outcome = run();
    // The exit status stays 0 even on failure, so only reportedError() tells the cases apart: 76
    // when the way to the file is broken, 75 when the path is itself a folder.
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(reportedError(), c.code) << c.what;
    EXPECT_FALSE(fileExists("THETAG.TXT")) << c.what;
    EXPECT_FALSE(fileExists("qcar.cfg")) << c.what;
  }
  EXPECT_FALSE(fileExists("missing"));
}

// Root may write anywhere: the folder is tried as an ordinary user.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    // The group goes first, because once the user is no longer root the process may not change its
    // group.
    if (geteuid() == 0) switched_ = setegid(65534) == 0 && seteuid(65534) == 0;
  }
  ~AsOrdinaryUser() {
    // In reverse order: root must be regained before the group can be set back.
    if (switched_ && seteuid(0) == 0) (void)setegid(0);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  bool switched_ = false;
};

TEST_F(ConfigFileRun, AReadOnlyFolderIsReadButNothingIsCreatedThere) {
  writeFile("conf/node1.cfg", "Shared\r\nNO\r\nNO\r\n... \r\nTAGLINES.\r\n");
  // The run's folder is opened to everyone so that the switched user can still write THETAG.TXT
  // there.
  chmod(dir_.path().c_str(), 0777);
  chmod("conf", 0555);
  {
    AsOrdinaryUser user;
    setConfigFile("conf/node1.cfg");
    run();
    EXPECT_EQ(readFile("THETAG.TXT"), " \rShared\r\n... From the run's folder\r\n"
                                      "--- QCAR v1.6 [R]\r\n\r\n");
    // Without this, the first run's tag would fail the check after the second.
    std::filesystem::remove("THETAG.TXT");
    setConfigFile("conf/node2.cfg");
    run();
    EXPECT_EQ(reportedError(), 75);
    EXPECT_FALSE(fileExists("THETAG.TXT"));
  }
  EXPECT_FALSE(fileExists("conf/node2.cfg"));
  chmod("conf", 0755);
}

}  // namespace
}  // namespace qcar::testing
