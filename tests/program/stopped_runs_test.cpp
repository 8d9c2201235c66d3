// Runs killed at every moment at which they change a file, and other runs and other programs
// acting at each of those moments: nothing the run was given is lost, no file is left half, a
// killed append is completed by the next one and never followed by a second block, and no
// live writer's temporary is ever swept.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/line_rules.h"
#include "files/temporaries.h"
#include "output/message_tag.h"
#include "program/program_harness.h"
#include "settings/settings.h"
#include "support/faulty_disk.h"
#include "support/other_process.h"
#include "support/program_run.h"

namespace qcar::testing {
namespace {

const char kDefaultConfig[] = "NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n";
const char kSysopConfig[] = "NO\r\nNO\r\nNO\r\n>> \r\nTAGLINES.\r\n";
const char kLetter[] = "Dear All,\r\nSee you at the meet on Friday.\r\n";

// Bytes as their readers take them: up to their end mark (endMarkIn).
std::string textBeforeEndMark(const std::string& bytes) {
  std::size_t mark = endMarkIn(bytes);
  return mark == std::string::npos ? bytes : bytes.substr(0, mark);
}
std::string asRead(const std::string& name) { return textBeforeEndMark(readFile(name)); }

// Whether a file reads to its readers as it did before, its end mark still there when it had
// one: never the mark cut with nothing written after it.
bool readsAsBefore(const std::string& name, const std::string& before) {
  std::string bytes = readFile(name);
  return asRead(name) == textBeforeEndMark(before) &&
         (endMarkIn(bytes) == std::string::npos) == (endMarkIn(before) == std::string::npos);
}

// Whether a run's folder holds a temporary.
bool anyTemporary(const std::string& folder = ".") {
  for (const std::string& name : folderEntries(folder))
    if (name.starts_with(".qcar-")) return true;
  return false;
}

class StoppedRun : public ProgramTest {
 protected:
  // How many times a run as set up changes a file: the moments at which it may be killed.
  int momentsOf(const std::function<void()>& setUp, const std::string& tail,
                const std::vector<std::string>& keys, std::size_t mostPerWrite = 0) {
    setUp();
    FaultyDisk disk;
    disk.mostPerWrite = mostPerWrite;
    runScripted(tail, keys, 1);
    return disk.changes;
  }

  // The run, in a process of its own that is killed (ends at once, as SIGKILL ends it: no
  // unwinding, its locks gone with it) right before its moment-th change of a file.
  void runKilledAt(int moment, const std::string& tail, const std::vector<std::string>& keys,
                   std::size_t mostPerWrite = 0) {
    int status = inOtherProcess([&] {
      FaultyDisk disk;
      disk.mostPerWrite = mostPerWrite;
      disk.atChange(moment, [] { _exit(9); });
      runScripted(tail, keys, 1);
    });
    ASSERT_EQ(status, 9) << "the run never came to moment " << moment;
  }
};

// Killed at any moment, with writes taken a few bytes at a time so that a kill may tear one:
// the message shows its readers its text as it was or with the whole block, and the next run
// leaves it with exactly one block, the torn one completed.
TEST_F(StoppedRun, AKilledAppendToTheMessageIsWholeOrNotThereAndTheNextRunMendsIt) {
  setMessageFile("MSGTMP");
  const struct {
    const char* what;
    std::string message;
    std::string text;  // what its readers take it to say before
  } cases[] = {
      {"a message that ends in a line end", kLetter, kLetter},
      {"one with an end mark and bytes after it", std::string(kLetter) + "\x1a junk after it",
       kLetter},
      {"one whose last line has no end", "Dear All,\r\nBye.", "Dear All,\r\nBye."},
  };
  const std::string block = defaultTag("A quip");
  auto setUp = [&](const std::string& message) {
    for (const std::string& name : folderEntries()) std::filesystem::remove(name);
    writeFile("qcar.cfg", kDefaultConfig);
    writeFile("TAGLINES", "A quip\r\n");
    writeFile("MSGTMP", message);
  };
  for (const auto& c : cases) {
    std::string whole = c.text;
    if (!whole.ends_with("\r\n")) whole += "\r\n";
    whole += block;
    for (std::size_t mostPerWrite : {0, 7}) {
      int moments = momentsOf([&] { setUp(c.message); }, "", {}, mostPerWrite);
      ASSERT_GT(moments, 3);
      for (int moment = 1; moment <= moments; ++moment) {
        SCOPED_TRACE(std::string(c.what) + ", killed at moment " + std::to_string(moment) +
                     ", writes of " + std::to_string(mostPerWrite));
        setUp(c.message);
        runKilledAt(moment, "", {}, mostPerWrite);
        std::string seen = asRead("MSGTMP");
        // Torn only where a write was cut in pieces, and then the text as it was and part of
        // the block; never the end mark cut with nothing written, nor what followed it shown.
        if (mostPerWrite == 0)
          EXPECT_TRUE(readsAsBefore("MSGTMP", c.message) || seen == whole) << readFile("MSGTMP");
        else
          EXPECT_TRUE(seen.starts_with(c.text) && whole.starts_with(seen)) << seen;
        run();
        EXPECT_EQ(reportedError(), 0);
        EXPECT_EQ(asRead("MSGTMP"), whole);
        for (const std::string& name : folderEntries())
          EXPECT_FALSE(name.starts_with(".qcar-MSGTMP-")) << "a record of the append is left";
      }
    }
  }
}

// The same for the line that /INPUT appends to the tagline file.
TEST_F(StoppedRun, AKilledAppendToTheTaglineFileIsWholeOrNotThere) {
  const std::string taglines = "Tag one\r\nTag two\x1a old junk";
  auto setUp = [&] {
    for (const std::string& name : folderEntries()) std::filesystem::remove(name);
    writeFile("qcar.cfg", kDefaultConfig);
    writeFile("TAGLINES", taglines);
  };
  const std::vector<std::string> keys = typed("Tag three\r");
  for (std::size_t mostPerWrite : {0, 4}) {
    int moments = momentsOf(setUp, "/INPUT", keys, mostPerWrite);
    for (int moment = 1; moment <= moments; ++moment) {
      SCOPED_TRACE("killed at moment " + std::to_string(moment) + ", writes of " +
                   std::to_string(mostPerWrite));
      setUp();
      runKilledAt(moment, "/INPUT", keys, mostPerWrite);
      std::string seen = asRead("TAGLINES");
      const std::string whole = "Tag one\r\nTag two\r\nTag three\r\n";
      if (mostPerWrite == 0)
        EXPECT_TRUE(readsAsBefore("TAGLINES", taglines) || seen == whole) << readFile("TAGLINES");
      else
        EXPECT_TRUE(seen.starts_with("Tag one\r\nTag two") && whole.starts_with(seen)) << seen;
      // The next append completes a torn one first.
      run("/INPUT", typed("Tag four\r"));
      EXPECT_EQ(reportedError(), 0);
      std::string after = asRead("TAGLINES");
      EXPECT_TRUE(after == "Tag one\r\nTag two\r\nTag four\r\n" ||
                  after == "Tag one\r\nTag two\r\nTag three\r\nTag four\r\n")
          << after;
    }
  }
}

// A killed append whose record is an hour old when other runs write in the file's folder: their
// sweeps leave the record of a file that stands there, and the next append still completes the
// torn line first. The record of a file that is gone is swept.
TEST_F(StoppedRun, AKilledAppendLeftForAnHourIsStillCompletedByTheNextOne) {
  const std::string taglines = "Tag one\r\nTag two\r\n";
  auto setUp = [&] {
    for (const std::string& name : folderEntries()) std::filesystem::remove(name);
    writeFile("qcar.cfg", kDefaultConfig);
    writeFile("TAGLINES", taglines);
  };
  const std::vector<std::string> keys = typed("Tag three\r");
  const std::size_t mostPerWrite = 4;
  int moments = momentsOf(setUp, "/INPUT", keys, mostPerWrite);
  int torn = 0;
  for (int moment = 1; moment <= moments; ++moment) {
    SCOPED_TRACE("killed at moment " + std::to_string(moment));
    setUp();
    runKilledAt(moment, "/INPUT", keys, mostPerWrite);
    std::string seen = asRead("TAGLINES");
    if (seen != taglines && seen != taglines + "Tag three\r\n") ++torn;
    FaultyDisk disk;
    disk.wallTime = std::chrono::system_clock::now() + std::chrono::hours(1);
    // A run that picks a line and writes THETAG.TXT, and one with its configuration elsewhere.
    run();
    setConfigFile("./qcar.cfg");
    run();
    setConfigFile("");
    run("/INPUT", typed("Tag four\r"));
    EXPECT_EQ(reportedError(), 0);
    std::string after = asRead("TAGLINES");
    EXPECT_TRUE(after == taglines + "Tag four\r\n" ||
                after == taglines + "Tag three\r\nTag four\r\n")
        << after;
    EXPECT_FALSE(anyTemporary());
  }
  EXPECT_GT(torn, 0) << "no kill tore the line";

  for (int moment = 1; moment <= moments; ++moment) {
    setUp();
    runKilledAt(moment, "/INPUT", keys, mostPerWrite);
    if (anyTemporary()) break;
  }
  ASSERT_TRUE(anyTemporary()) << "no kill left a record";
  std::filesystem::remove("TAGLINES");
  FaultyDisk disk;
  disk.wallTime = std::chrono::system_clock::now() + std::chrono::hours(1);
  sweepFolder("");
  EXPECT_FALSE(anyTemporary());
}

// A sysop saving qcar.cfg in place (emptying it, then writing) at every moment of a run that
// found it empty: it ends as the sysop's text, whether the save is done at once or its writing
// comes after the run.
TEST_F(StoppedRun, AConfigurationSavedInPlaceWhileARunFillsItEndsAsTheSysopsText) {
  auto setUp = [] {
    for (const std::string& name : folderEntries()) std::filesystem::remove(name);
    writeFile("TAGLINES", "A quip\r\n");
    writeFile("qcar.cfg", "");
    ageFile("qcar.cfg");
  };
  int moments = momentsOf(setUp, "", {});
  for (bool writtenAfter : {false, true}) {
    for (int moment = 1; moment <= moments; ++moment) {
      SCOPED_TRACE(std::to_string(moment) + (writtenAfter ? ", written after the run" : ""));
      setUp();
      FaultyDisk disk;
      int editor = -1;
      disk.atChange(moment, [&] {
        editor = ::open("qcar.cfg", O_WRONLY | O_TRUNC);
        if (!writtenAfter) {
          EXPECT_EQ(::write(editor, kSysopConfig, sizeof kSysopConfig - 1),
                    static_cast<ssize_t>(sizeof kSysopConfig - 1));
          ::close(editor);
        }
      });
      RunOutcome outcome = run();
      if (writtenAfter) {
        EXPECT_EQ(::write(editor, kSysopConfig, sizeof kSysopConfig - 1),
                  static_cast<ssize_t>(sizeof kSysopConfig - 1));
        ::close(editor);
      }
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(reportedError(), 0);
      EXPECT_EQ(readFile("qcar.cfg"), kSysopConfig);
      // The run took the defaults, or the sysop's text when it was all there in time.
      std::string tag = readFile("THETAG.TXT");
      EXPECT_TRUE(tag == defaultTag("A quip") || tag == " \r>> A quip\r\n--- QCAR v1.6 [R]\r\n\r\n")
          << tag;
    }
  }
}

// An empty qcar.cfg emptied a moment ago, or that another program holds open to write, may be
// in the middle of being saved: the run takes the defaults for itself and leaves it alone. One
// that nobody touched for a while gets the defaults.
TEST_F(StoppedRun, AnEmptyConfigurationThatMayBeBeingSavedIsLeftAlone) {
  writeFile("TAGLINES", "A quip\r\n");
  const struct {
    const char* what;
    bool aged;
    int otherWriters;
    const char* after;
  } cases[] = {
      {"emptied a moment ago", false, 0, ""},
      {"held open to be written", true, 1, ""},
      {"untouched for an hour", true, 0, kDefaultConfig},
      {"untouched, where the system cannot tell who holds it", true, -1, kDefaultConfig},
  };
  for (const auto& c : cases) {
    writeFile("qcar.cfg", "");
    if (c.aged) ageFile("qcar.cfg");
    FaultyDisk disk;
    disk.otherWriters = c.otherWriters;
    run();
    EXPECT_EQ(reportedError(), 0) << c.what;
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("A quip")) << c.what;
    EXPECT_EQ(readFile("qcar.cfg"), c.after) << c.what;
    EXPECT_FALSE(anyTemporary()) << c.what;
  }
}

// Two first runs at once, the second at every moment of the first: both tag, and qcar.cfg
// holds the defaults once.
TEST_F(StoppedRun, FirstRunsAtOnceBothTag) {
  auto setUp = [] {
    for (const std::string& name : folderEntries()) std::filesystem::remove(name);
    writeFile("TAGLINES", "A quip\r\n");
  };
  int moments = momentsOf(setUp, "", {});
  for (int moment = 1; moment <= moments; ++moment) {
    SCOPED_TRACE(moment);
    setUp();
    FaultyDisk disk;
    int other = -1;
    disk.atChange(moment, [&] {
      other = inOtherProcess([&disk] {
        disk.beforeChange = nullptr;
        ScriptedRun second = runScripted("", {}, 2);
        for (int r = 1; r <= ScreenModel::kRows; ++r)
          if (second.screen.rowText(r).find("Error Occured") != std::string::npos) _exit(1);
      });
    });
    run();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(reportedError(), 0);
    EXPECT_EQ(readFile("qcar.cfg"), kDefaultConfig);
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("A quip"));
  }
}

// A sweep in another process at every moment of a run that writes every kind of temporary
// (the defaults of qcar.cfg, THETAG.TXT, the record of an append to the message), on a file
// system whose clock makes every file look old: it never takes a temporary whose writer lives.
TEST_F(StoppedRun, TheSweepNeverTakesALiveWritersTemporary) {
  setMessageFile("MSGTMP");
  auto setUp = [] {
    for (const std::string& name : folderEntries()) std::filesystem::remove(name);
    writeFile("TAGLINES", "A quip\r\n");
    writeFile("MSGTMP", kLetter);
  };
  int moments = momentsOf(setUp, "", {});
  for (int moment = 1; moment <= moments; ++moment) {
    SCOPED_TRACE(moment);
    setUp();
    FaultyDisk disk;
    disk.atChange(moment, [&disk] {
      inOtherProcess([&disk] {
        disk.beforeChange = nullptr;
        disk.wallTime = std::chrono::system_clock::now() + std::chrono::hours(24);
        sweepFolder("");
      });
    });
    run();
    EXPECT_EQ(reportedError(), 0);
    EXPECT_EQ(readFile("qcar.cfg"), kDefaultConfig);
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("A quip"));
    EXPECT_EQ(readFile("MSGTMP"), kLetter + defaultTag("A quip"));
    EXPECT_FALSE(anyTemporary());
  }
}

}  // namespace
}  // namespace qcar::testing
