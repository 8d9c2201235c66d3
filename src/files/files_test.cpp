// Tests of the numbered files: the line rules in every reader, appends, output put in place whole,
// sharing, locks and the errors of each failure.
#include "files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/appends.h"
#include "support/faulty_disk.h"
#include "support/line_cases.h"
#include "support/other_process.h"
#include "support/outcomes.h"
#include "support/temp_dir.h"
#include "system/run_error.h"

namespace qcar {
namespace {

using namespace std::string_literals;
using testing::errorOf;
using testing::fileExists;
using testing::folderEntries;
using testing::readFile;
using testing::ScopedTempDir;
using testing::writeFile;

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { abandonAllFiles(); }
  ScopedTempDir dir_;
};

std::vector<std::string> readAll(const std::string& name) {
  openFile(name, 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  std::vector<std::string> lines;
  while (!atEndOfFile(1)) lines.push_back(readLine(1));
  EXPECT_EQ(errorOf([] { readLine(1); }), 62);
  closeFile(1);
  return lines;
}

// readLine to the end, countLines, and skipLines to each line then readLine give these lines.
void expectReadersGive(const std::string& bytes, const std::vector<std::string>& lines) {
  writeFile("t.txt", bytes);
  EXPECT_EQ(readAll("t.txt"), lines);
  openFile("t.txt", 2, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(countLines(2), lines.size());
  closeFile(2);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    openFile("t.txt", 2, FileMode::Input, FileAccess::Read, FileSharing::Shared);
    skipLines(2, k);
    EXPECT_EQ(readLine(2), lines[k]) << "line " << k;
    closeFile(2);
  }
  openFile("t.txt", 2, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(errorOf([&] { skipLines(2, lines.size() + 1); }), 62);
  closeFile(2);
}

TEST_F(FilesTest, EveryReaderFollowsTheLineRules) {
  for (const auto& c : testing::lineCases()) {
    SCOPED_TRACE(c.bytes);
    expectReadersGive(c.bytes, c.lines);
  }
}

TEST_F(FilesTest, ReadingAcrossTheBufferKeepsTheRules) {
  // Every kind of line end, NULs inside a CR LF among them, straddling the reader's buffer.
  const std::string endings[] = {"\r\n", "\r", "\n", "\r\0\n"s, "\r\n", "\n"};
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 600 * 1024; ++i) {
    std::string line;
    if (i % 11 != 0) line = std::string(static_cast<std::size_t>(i % 97), 'x') + std::to_string(i);
    lines.push_back(line);
    // An empty line ends in CR LF, so that no LF of its own joins a CR before it.
    bytes += line + (line.empty() ? "\r\n" : endings[static_cast<std::size_t>(i) % 6]);
  }
  writeFile("big.txt", bytes);
  EXPECT_EQ(readAll("big.txt"), lines);
  openFile("big.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(countLines(1), lines.size());
  closeFile(1);
  openFile("big.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  skipLines(1, lines.size() - 1);
  EXPECT_EQ(readLine(1), lines.back());
}

TEST_F(FilesTest, ReadingForwardAfterACountGivesTheSameLines) {
  // Enough lines for the count to leave marks that reading forward starts from. Every fourth
  // line is empty and ends in an LF alone, right after an LF: a mark there must not take that
  // LF for the second half of a CR LF.
  auto lineOf = [](int i, int shift) {
    if (i % 4 == 0) return std::string();
    return std::to_string(i) + std::string(static_cast<std::size_t>((i + shift) % 23), 'q');
  };
  auto fileOf = [&](int shift) {
    const std::string endings[] = {"\n", "\r\n", "\r", "\n"};
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
      bytes += lineOf(i, shift) + (i % 1000 == 500 ? "\r\0\n"s : endings[i % 4]);
    return bytes;
  };
  const std::string bytes = fileOf(0);
  writeFile("many.txt", bytes);
  testing::FaultyDisk disk;  // counts the bytes read
  for (std::uint64_t k : {0u, 1u, 16383u, 16384u, 16385u, 40000u, 65536u, 69999u}) {
    openFile("many.txt", 8, FileMode::Input, FileAccess::Read, FileSharing::Shared);
    EXPECT_EQ(countLines(8), 70000u);
    closeFile(8);
    openFile("many.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
    std::int64_t readBefore = disk.bytesRead;
    skipLines(1, k);
    EXPECT_EQ(readLine(1), lineOf(static_cast<int>(k), 0)) << k;
    // Far into the file, reading starts at a mark: a buffer or so, never the way from the start.
    if (k >= 40000) {
      EXPECT_LT(disk.bytesRead - readBefore, static_cast<std::int64_t>(bytes.size() / 2)) << k;
    }
    closeFile(1);
  }
  // A file changed after the count is read from its start again.
  openFile("many.txt", 8, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  countLines(8);
  closeFile(8);
  writeFile("many.txt", fileOf(5));
  openFile("many.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  skipLines(1, 50000);
  EXPECT_EQ(readLine(1), lineOf(50000, 5));
}

// Marks fall every so many lines however few of them a read buffer holds: here a file large
// enough for the large buffer, of lines long enough that one holds a few thousand.
TEST_F(FilesTest, ACountLeavesMarksHoweverFewLinesABufferHolds) {
  constexpr int kLines = 40000;
  std::string bytes;
  for (int i = 0; i < kLines; ++i) {
    std::string number = std::to_string(i);
    bytes += number + std::string(100 - number.size(), 'q') + "\r\n";
  }
  writeFile("long.txt", bytes);
  testing::FaultyDisk disk;  // counts the bytes read
  openFile("long.txt", 8, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(countLines(8), static_cast<std::uint64_t>(kLines));
  closeFile(8);
  openFile("long.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  std::int64_t readBefore = disk.bytesRead;
  skipLines(1, kLines - 1);
  EXPECT_EQ(readLine(1).substr(0, 5), std::to_string(kLines - 1));
  EXPECT_LT(disk.bytesRead - readBefore, static_cast<std::int64_t>(bytes.size() / 2));
}

TEST_F(FilesTest, ALineLongerThanTheStringLimitIsError14) {
  writeFile("ok.txt", std::string(kMaxLineLength, 'a') + "\r\n");
  EXPECT_EQ(readAll("ok.txt").at(0).size(), kMaxLineLength);
  writeFile("long.txt", std::string(kMaxLineLength + 1, 'a') + "\r\nshort\r\n");
  openFile("long.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(countLines(1), 2u);  // counting keeps no text, so the length does not matter
  closeFile(1);
  openFile("long.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(errorOf([] { readLine(1); }), 14);
}

TEST_F(FilesTest, AppendStartsAtAnEndMarkAndOnALineOfItsOwn) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"a\r\n", "a\r\nnew\r\n"},
      {"a", "a\r\nnew\r\n"},  // a last line without an end gets one first
      {"a\r", "a\rnew\r\n"},
      {"a\n", "a\nnew\r\n"},
      {"a\r\n\x1a", "a\r\nnew\r\n"},
      {"a\x1a", "a\r\nnew\r\n"},  // the byte before the end mark tells
      {"a\r\n\x1a\x1a\x1a", "a\r\nnew\r\n"},
      {"a\r\n\x1a" "junk\r\n", "a\r\nnew\r\n"},
      {"\x1a" "a\r\n", "new\r\n"},
      {"\x1a" + std::string(200, 'x'), "\x1a" + std::string(200, 'x') + "\r\nnew\r\n"},
      {std::string(200, 'x') + "\x1a" + std::string(127, 'y'),
       std::string(200, 'x') + "\r\nnew\r\n"},
      // NULs are no data: the byte before them tells, however many there are.
      {"a\r\n\0"s, "a\r\n\0new\r\n"s},
      {"a\0"s, "a\0\r\nnew\r\n"s},
      {"a\r\n" + std::string(5000, '\0'), "a\r\n" + std::string(5000, '\0') + "new\r\n"},
      {"a" + std::string(5000, '\0'), "a" + std::string(5000, '\0') + "\r\nnew\r\n"},
      {"\0\0"s, "\0\0new\r\n"s},
      {"", "new\r\n"},
  };
  for (const auto& c : cases) {
    writeFile("tags", c.before);
    openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
    writeLine(1, "new");
    closeFile(1);
    EXPECT_EQ(readFile("tags"), c.after) << c.before;
  }
  // A missing file is created.
  openFile("fresh", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  writeLine(1, "new");
  closeFile(1);
  EXPECT_EQ(readFile("fresh"), "new\r\n");
  // Each write is an append of its own: none joins the line that the one before left open.
  writeFile("tags", "old");
  openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  writeText(1, "abc");
  writeLine(1, "def");
  closeFile(1);
  EXPECT_EQ(readFile("tags"), "old\r\nabc\r\ndef\r\n");
}

TEST_F(FilesTest, FailuresGiveTheirErrorNumbers) {
  writeFile("here.txt", "x\r\n");
  std::filesystem::create_directory("folder");
  const struct {
    const char* what;
    int code;
    std::function<void()> action;
  } cases[] = {
      {"input of a missing file", 53,
       [] { openFile("missing.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
      {"input in a missing folder", 76,
       [] { openFile("nowhere/x.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
      {"output in a missing folder", 76,
       [] { openFile("nowhere/x.txt", 1, FileMode::Output, FileAccess::Write, FileSharing::Shared); }},
      {"random access in a missing folder", 76,
       [] { openFile("no\\x", 1, FileMode::RandomAccess, FileAccess::ReadWrite, FileSharing::Shared); }},
      {"a file used as a folder", 76,
       [] { openFile("here.txt/x", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
      {"an empty name", 52,
       [] { openFile("", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
      {"number 0", 52,
       [] { openFile("here.txt", 0, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
      {"number 256", 52,
       [] { openFile("here.txt", 256, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
      {"a drive letter", 68,
       [] { openFile("C:\\TAGS.TXT", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
      {"a folder as a file", 75,
       [] { openFile("folder", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
      {"a folder for output", 75,
       [] { openFile("folder", 1, FileMode::Output, FileAccess::Write, FileSharing::Shared); }},
      {"a number already open", 55,
       [] {
         openFile("here.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
         openFile("here.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
       }},
      {"reading an output file", 54,
       [] {
         openFile("out.txt", 1, FileMode::Output, FileAccess::Write, FileSharing::Shared);
         readLine(1);
       }},
      {"writing an input file", 54,
       [] {
         openFile("here.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
         writeLine(1, "x");
       }},
      {"reading a number not open", 52, [] { readLine(9); }},
      {"a device as a tagline file", 75,
       [] { openFile("/dev/zero", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.action), c.code) << c.what;
    abandonAllFiles();
  }
}

TEST_F(FilesTest, SharingConflictsFailAtOnce) {
  writeFile("tags", "x\r\n");
  int holder = ::open("tags", O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(errorOf([] { openFile("tags", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }), 70);
  flock(holder, LOCK_UN);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);
  EXPECT_EQ(errorOf([] { openFile("tags", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }), 0);
  closeFile(1);
  EXPECT_EQ(errorOf([] {
              openFile("tags", 1, FileMode::RandomAccess, FileAccess::Unstated, FileSharing::Unstated);
            }),
            70);
  ::close(holder);
  // Our own open of a file never conflicts with a second one.
  openFile("tags", 9, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(errorOf([] {
              openFile("tags", 6, FileMode::RandomAccess, FileAccess::Unstated, FileSharing::Unstated);
            }),
            0);
}

TEST_F(FilesTest, AnotherProgramsRecordLockIsAConflictAtOnce) {
  const struct {
    const char* what;
    short type;
    std::int64_t start, length;
    bool seenAtOpen;
  } cases[] = {
      {"a write lock on the whole file", F_WRLCK, 0, 0, true},
      {"lockf on the first bytes", F_WRLCK, 0, 4, true},
      {"a read lock on a record", F_RDLCK, 2, 3, true},
      {"a lock from far past the end", F_WRLCK, kAppendLockByte, 0, false},
  };
  for (const auto& c : cases) {
    // The disk's clock moves only while a wait pauses: "at once" is no pause at all.
    testing::FaultyDisk disk;
    writeFile("tags", "old line\r\n");
    {
      // Held before the open: the open refuses at once, as it does for a sharing conflict.
      testing::LockHolder holder("tags", c.type, c.start, c.length);
      ASSERT_TRUE(holder.holds()) << c.what;
      int code = errorOf([] {
        openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
      });
      EXPECT_EQ(code, c.seenAtOpen ? 70 : 0) << c.what;
      if (code == 0) {
        EXPECT_EQ(errorOf([] { writeLine(1, "new"); }), 70) << c.what;
      }
      abandonAllFiles();
    }
    {
      // Taken after the open: the append refuses.
      openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
      testing::LockHolder holder("tags", c.type, c.start, c.length);
      ASSERT_TRUE(holder.holds()) << c.what;
      EXPECT_EQ(errorOf([] { writeLine(1, "new"); }), 70) << c.what;
      abandonAllFiles();
    }
    EXPECT_EQ(disk.paused.count(), 0) << c.what;
    EXPECT_EQ(readFile("tags"), "old line\r\n") << c.what;
  }
}

TEST_F(FilesTest, AnAppendWaitsForAnotherQcarsAppendLock) {
  // Another qcar's lock is no conflict at the open; its append comes first, and this one
  // waits for it. The holder lets go at the first pause of the wait, so the test knows that
  // this append waited, and no race decides the outcome.
  writeFile("tags", "old line\r\n\x1a");
  testing::FaultyDisk disk;
  std::optional<testing::LockHolder> otherQcar;
  otherQcar.emplace("tags", F_WRLCK, kAppendLockByte, 1);
  ASSERT_TRUE(otherQcar->holds());
  openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  disk.atPause = [&otherQcar] { otherQcar.reset(); };
  EXPECT_EQ(errorOf([] { writeLine(1, "new"); }), 0);
  closeFile(1);
  EXPECT_EQ(disk.paused.count(), 1);
  EXPECT_EQ(readFile("tags"), "old line\r\nnew\r\n");

  // One that never lets go has hung: 70, once the wait has lasted 2 seconds by the disk's
  // clock, which the pauses move on without waiting.
  writeFile("tags", "old line\r\n\x1a");
  disk.atPause = nullptr;
  disk.paused = {};
  otherQcar.emplace("tags", F_WRLCK, kAppendLockByte, 1);
  ASSERT_TRUE(otherQcar->holds());
  openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(errorOf([] { writeLine(1, "new"); }), 70);
  EXPECT_EQ(disk.paused.count(), 2000);
  EXPECT_EQ(readFile("tags"), "old line\r\n\x1a");
}

TEST_F(FilesTest, AFolderThatRefusesWritingIs75) {
  // A missing file there cannot be created: refused access, not a missing folder (76). A
  // file that is there is still measured, read-only. As in a folder of another user's
  // (EACCES) and on a read-only mount (EROFS).
  const struct {
    const char* what;
    FileMode mode;
  } modes[] = {
      {"random access", FileMode::RandomAccess},
      {"output", FileMode::Output},
      {"append", FileMode::Append},
  };
  writeFile("TAGLINES", "Cats\r\n");
  writeFile("THETAG.TXT", "an earlier tag\r\n");
  for (int refusal : {EACCES, EPERM, EROFS}) {
    SCOPED_TRACE(refusal);
    testing::FaultyDisk disk;
    disk.refusal = refusal;
    for (const auto& m : modes) {
      EXPECT_EQ(errorOf([&] {
                  openFile("missing", 1, m.mode, FileAccess::ReadWrite, FileSharing::Shared);
                }),
                75)
          << m.what;
      abandonAllFiles();
    }
    // THETAG.TXT cannot be removed to make way for the new one.
    EXPECT_EQ(errorOf([] {
                openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write,
                         FileSharing::Shared);
              }),
              75);
    openFile("TAGLINES", 1, FileMode::RandomAccess, FileAccess::ReadWrite, FileSharing::Shared);
    EXPECT_EQ(fileLength(1), 6);
    closeFile(1);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"TAGLINES", "THETAG.TXT"}));
  }
}

TEST_F(FilesTest, OutputIsPutInPlaceWholeWhenClosed) {
  writeFile("THETAG.TXT", "an earlier run's tag\r\n");
  openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  // The old file is gone at once; the new one is nowhere under its name until it is whole.
  EXPECT_FALSE(fileExists("THETAG.TXT"));
  writeLine(20, "first");
  EXPECT_EQ(fileLength(20), 7);
  writeLine(20, "second");
  EXPECT_FALSE(fileExists("THETAG.TXT"));
  closeFile(20);
  EXPECT_EQ(readFile("THETAG.TXT"), "first\r\nsecond\r\n");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"THETAG.TXT"});

  // A run that ends without closing it (an error report) leaves no file and no temporary.
  openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  writeLine(20, "half");
  abandonAllFiles();
  EXPECT_EQ(folderEntries(), std::vector<std::string>{});
}

TEST_F(FilesTest, OutputReplacesLinksAndNeverWritesThroughThem) {
  std::filesystem::create_directory("sysop");
  const struct {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"a symlink to a file", [] { std::filesystem::create_symlink("sysop/file", "THETAG.TXT"); }},
      {"a hard link to a file",
       [] { std::filesystem::create_hard_link("sysop/file", "THETAG.TXT"); }},
      {"a symlink that leads nowhere",
       [] { std::filesystem::create_symlink("sysop/nothing", "THETAG.TXT"); }},
      {"a symlink to a folder", [] { std::filesystem::create_symlink("sysop", "THETAG.TXT"); }},
  };
  for (const auto& c : cases) {
    writeFile("sysop/file", "the sysop's own\r\n");
    c.arrange();
    openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
    writeLine(20, "tag");
    closeFile(20);
    EXPECT_EQ(readFile("THETAG.TXT"), "tag\r\n") << c.what;
    EXPECT_FALSE(std::filesystem::is_symlink("THETAG.TXT")) << c.what;
    EXPECT_EQ(std::filesystem::hard_link_count("THETAG.TXT"), 1u) << c.what;
    EXPECT_EQ(readFile("sysop/file"), "the sysop's own\r\n") << c.what;
    EXPECT_EQ(folderEntries("sysop"), std::vector<std::string>{"file"}) << c.what;
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"THETAG.TXT", "sysop"})) << c.what;
    std::filesystem::remove("THETAG.TXT");
  }
}

// Temporaries that killed runs left behind are removed when a file is next put in place
// beside them: only names that qcar makes, only files, only those whose writer is gone (no
// lock held) and that have not changed for a while.
TEST_F(FilesTest, TemporariesOfKilledRunsAreSweptWhenNextToAFileWritten) {
  auto age = [](const std::string& name, int minutes) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - minutes * 60;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
  };
  const std::string kept[] = {
      ".qcar-THETAG.TXT-00c0ffee.tmp",  // written to a moment ago
      ".qcar-qcar.cfg-89abcdef.tmp",    // its writer still holds it
      ".qcar-THETAG.TXT-0123abcz.tmp",  // not a name of ours
      ".qcar-THETAG.TXT-0123ABCD.tmp",
      ".qcar-THETAG.TXT-0123abc.tmp",
      ".qcar--0123abcd.tmp",
      ".qcar-THETAG.TXT-0123abcd.tmp~",
      "qcar-THETAG.TXT-0123abcd.tmp",
      ".qcar-link-0123abcd.tmp",    // a link
      ".qcar-folder-0123abcd.tmp",  // a folder
      ".qcar-pipe-0123abcd.tmp",    // a named pipe
  };
  const std::string swept[] = {".qcar-THETAG.TXT-0123abcd.tmp", ".qcar-qcar.cfg-ffffffff.tmp",
                               ".qcar-other name.txt-00000000.tmp"};
  for (const std::string& name : swept) writeFile(name, "a killed run's\r\n");
  writeFile("sysop's", "not ours\r\n");
  age("sysop's", 60);
  for (const std::string& name : kept) {
    if (name == ".qcar-link-0123abcd.tmp")
      std::filesystem::create_symlink("sysop's", name);
    else if (name == ".qcar-folder-0123abcd.tmp")
      std::filesystem::create_directory(name);
    else if (name == ".qcar-pipe-0123abcd.tmp")
      ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
    else
      writeFile(name, "kept\r\n");
  }
  for (const std::string& name : swept) age(name, 11);
  for (const std::string& name : kept)
    if (name != ".qcar-THETAG.TXT-00c0ffee.tmp") age(name, 60);
  age(".qcar-THETAG.TXT-00c0ffee.tmp", 9);
  int writer = ::open(".qcar-qcar.cfg-89abcdef.tmp", O_RDONLY);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);

  openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  writeLine(20, "tag");
  closeFile(20);
  ::close(writer);
  std::vector<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert(expected.end(), {"THETAG.TXT", "sysop's"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folderEntries(), expected);

  // The files of a folder of the path's, not of the working folder.
  std::filesystem::create_directory("node");
  writeFile("node/.qcar-THETAG.TXT-0123abcd.tmp", "a killed run's\r\n");
  writeFile(".qcar-THETAG.TXT-0123abcd.tmp", "a killed run's\r\n");
  age("node/.qcar-THETAG.TXT-0123abcd.tmp", 11);
  age(".qcar-THETAG.TXT-0123abcd.tmp", 11);
  openFile("node/THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  closeFile(20);
  EXPECT_EQ(folderEntries("node"), std::vector<std::string>{"THETAG.TXT"});
  EXPECT_TRUE(fileExists(".qcar-THETAG.TXT-0123abcd.tmp"));
}

// While a file is written, its temporary is held against any sweep: another qcar's sweep
// leaves it alone however old it looks.
TEST_F(FilesTest, ATemporaryBeingWrittenIsNeverSwept) {
  openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  writeLine(20, "tag");
  std::vector<std::string> names = folderEntries();
  ASSERT_EQ(names.size(), 1u);
  struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, names[0].c_str(), times, 0), 0);
  int sweeper = ::open(names[0].c_str(), O_RDONLY);
  EXPECT_NE(flock(sweeper, LOCK_EX | LOCK_NB), 0);  // what a sweep asks before it removes
  ::close(sweeper);
  openFile("qcar.cfg", 21, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  closeFile(21);
  closeFile(20);
  EXPECT_EQ(readFile("THETAG.TXT"), "tag\r\n");
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"THETAG.TXT", "qcar.cfg"}));
}

TEST_F(FilesTest, NothingIsCreatedThroughALinkThatLeadsNowhere) {
  std::filesystem::create_symlink("nothing.txt", "TAGS");
  // Random access measures nothing there; an append refuses.
  openFile("TAGS", 1, FileMode::RandomAccess, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(fileLength(1), 0);
  closeFile(1);
  EXPECT_EQ(errorOf([] {
              openFile("TAGS", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
            }),
            75);
  EXPECT_FALSE(fileExists("nothing.txt"));
  // A link to a file is that file, to measure and append to.
  writeFile("nothing.txt", "a\r\n");
  openFile("TAGS", 1, FileMode::RandomAccess, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(fileLength(1), 3);
  closeFile(1);
  openFile("TAGS", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  writeLine(1, "b");
  closeFile(1);
  EXPECT_EQ(readFile("nothing.txt"), "a\r\nb\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink("TAGS"));
}

TEST_F(FilesTest, AFullDiskIsError61AndLeavesNoHalf) {
  // A device takes appends too, with no end to find or cut back: a full one refuses them.
  std::filesystem::create_symlink("/dev/full", "device");
  openFile("device", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(errorOf([] { writeLine(1, "x"); }), 61);
  abandonAllFiles();

  // An output file is never put in place, and is closed all the same.
  testing::FaultyDisk disk;
  disk.room = 3;
  writeFile("THETAG.TXT", "an earlier tag\r\n");
  openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  writeLine(20, "tag");
  EXPECT_EQ(errorOf([] { closeAllFiles(); }), 61);
  EXPECT_EQ(freeFileNumber(), 1);
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"device"});
}

// What a full disk leaves of an append: the file as it was, byte for byte, the part that
// fitted taken back and a cut end mark put back; should the cut fail too, the full disk is
// still what is reported.
TEST_F(FilesTest, AnAppendThatDoesNotFitIsTakenBack) {
  const struct {
    const char* what;
    std::string before;
    std::int64_t room;
    int truncateError;
    std::string after;
  } cases[] = {
      {"after a whole line", "old line\r\n", 6, 0, "old line\r\n"},
      {"after an open line", "old line", 1, 0, "old line"},
      {"from an end mark", "old line\r\n\x1a\x1a", 4, 0, "old line\r\n\x1a\x1a"},
      {"from an end mark with more after it", "old line\r\n\x1a" "after", 0, 0,
       "old line\r\n\x1a" "after"},
      {"with no room at all", "old line\r\n", 0, 0, "old line\r\n"},
      {"a cut that fails too", "old line\r\n", 6, EIO, "old line\r\nA new "},
  };
  for (const auto& c : cases) {
    writeFile("tags", c.before);
    testing::FaultyDisk disk;
    disk.room = c.room;
    disk.roomOnlyFor = "tags";
    disk.truncateError = c.truncateError;
    openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
    EXPECT_EQ(errorOf([] { writeLine(1, "A new tagline"); }), 61) << c.what;
    closeFile(1);
    EXPECT_EQ(readFile("tags"), c.after) << c.what;
  }
}

TEST_F(FilesTest, ShortWritesAndInterruptedCallsLoseNothing) {
  // A disk that takes one byte a time, and one where a signal interrupts every call once
  // (error 57 when a call is not made again).
  const struct {
    const char* what;
    std::size_t mostPerWrite;
    bool interrupting;
  } cases[] = {
      {"short writes", 1, false},
      {"interrupted calls", 0, true},
  };
  for (const auto& c : cases) {
    testing::FaultyDisk disk;
    disk.mostPerWrite = c.mostPerWrite;
    disk.interrupting = c.interrupting;
    writeFile("tags", "old\x1a");
    writeFile("THETAG.TXT", "an earlier tag\r\n");
    std::filesystem::remove("fresh");
    EXPECT_EQ(errorOf([] {
                openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
                writeLine(1, "new");
                openFile("fresh", 2, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
                writeLine(2, "first");
                openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write,
                         FileSharing::Shared);
                writeLine(20, "tag");
                openFile("tags", 3, FileMode::Input, FileAccess::Read, FileSharing::Shared);
                if (countLines(3) != 2) raiseRunError(1);
                closeAllFiles();
              }),
              0)
        << c.what;
    EXPECT_EQ(readFile("tags"), "old\r\nnew\r\n") << c.what;
    EXPECT_EQ(readFile("fresh"), "first\r\n") << c.what;
    EXPECT_EQ(readFile("THETAG.TXT"), "tag\r\n") << c.what;
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"THETAG.TXT", "fresh", "tags"}));
    if (c.interrupting) {
      EXPECT_GT(disk.interruptions, 10);
    }
  }
}

TEST_F(FilesTest, AnIOErrorIs57AndLeavesNoHalf) {
  writeFile("tags", "old line\r\n");
  testing::FaultyDisk disk;
  disk.writeError = EIO;
  openFile("tags", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(errorOf([] { writeLine(1, "new"); }), 57);
  openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  writeLine(20, "tag");
  EXPECT_EQ(errorOf([] { closeAllFiles(); }), 57);
  EXPECT_EQ(readFile("tags"), "old line\r\n");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"tags"});
}

TEST_F(FilesTest, RandomAccessCreatesAndMeasures) {
  openFile("new.tag", 1, FileMode::RandomAccess, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(fileLength(1), 0);
  EXPECT_EQ(freeFileNumber(), 2);
  closeFile(1);
  closeFile(1);  // an unopened number is ignored
  EXPECT_TRUE(fileExists("new.tag"));
  writeFile("new.tag", "1234567");
  openFile("new.tag", 1, FileMode::RandomAccess, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(fileLength(1), 7);
}

}  // namespace
}  // namespace qcar
