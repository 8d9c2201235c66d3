/*
 * Checks the numbered text files against real files in a temporary folder: how bytes split into
 * lines, where appending starts, which error number a failure raises and how locks held elsewhere
 * are met. The expected lines come from linesOf, run over the bytes in memory, or from the
 * generator that built the file, and readLine, countLines and skipLines must agree with them. The
 * open numbers belong to the whole process, so the FilesTest fixture drops those still open after
 * each test. File names are relative because the temporary folder is the working directory.
 */
#include "console/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "support/outcomes.h"
#include "support/temp_dir.h"

namespace qcar {
namespace {

using namespace std::string_literals;
using testing::errorOf;
using testing::fileExists;
using testing::readFile;
using testing::ScopedTempDir;
using testing::writeFile;

// Gives each test its own folder and an empty set of open numbers at the end, so a test may stop
// with files open.
class FilesTest : public ::testing::Test {
 protected:
  // Runs before dir_ is destroyed, so the files are let go before their folder is. A number left
  // open would make the next test's open of it raise 55.
  void TearDown() override { abandonAllFiles(); }
  ScopedTempDir dir_;
};

// Uses number 1, which must be free, and leaves it closed.
std::vector<std::string> readAll(const std::string& name) {
  openFile(name, 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  std::vector<std::string> lines;
  while (!atEndOfFile(1)) lines.push_back(readLine(1));
  // The end must hold: reading once more raises 62 and does not give an empty line.
  EXPECT_EQ(errorOf([] { readLine(1); }), 62);
  closeFile(1);
  return lines;
}

// readLine to the end, countLines, and skipLines to each line then readLine give the lines that
// the rules find.
void expectReadersFollowTheRules(const std::string& bytes) {
  // linesOf sees all the bytes at once and serves as the reference for the readers, which work
  // through a file.
  std::vector<std::string> lines = linesOf(bytes);
  writeFile("t.txt", bytes);
  EXPECT_EQ(readAll("t.txt"), lines);
  openFile("t.txt", 2, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(countLines(2), lines.size());
  closeFile(2);
  // The file is opened afresh for each k because skipLines counts from where reading stands, and
  // readLine has moved that place.
  for (std::size_t k = 0; k < lines.size(); ++k) {
    openFile("t.txt", 2, FileMode::Input, FileAccess::Read, FileSharing::Shared);
    skipLines(2, k);
    EXPECT_EQ(readLine(2), lines[k]) << "line " << k;
    closeFile(2);
  }
  openFile("t.txt", 2, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  // One more than the file has, so that the skip itself must run past the end; for an empty file
  // this asks for 1 line and still gives 62.
  EXPECT_EQ(errorOf([&] { skipLines(2, lines.size() + 1); }), 62);
  closeFile(2);
}

TEST_F(FilesTest, EveryReaderFollowsTheLineRules) {
  // The s suffix keeps the NUL bytes, as a plain literal would end at the first one. "\x1a" stands
  // apart from a following "a" or "c" because those are hex digits and would join the escape.
  const std::string cases[] = {
      "a\r\nb\r\n", "a\rb",        "a\nb\n",          "a\n\rb\r\n",        "a\r\nb\nc\rd\n\n",
      "a\0b\r\n"s,  "a\r\0\nb"s,  "a\r\0\0\n\nb"s,   "a\r\nb\x1a" "c\r\n", "\x1a" "a\r\n",
      "",           "a\r\n\r\n",  "a\r\r\n",         "\0\0"s,            "a\r\n\0"s,
      "\n\n\r\r",   "  two  \n",  "a\r\x1a\n",       "\0\n"s,            "x",
  };
  for (const std::string& bytes : cases) {
    // The checks fail inside the helper, so the trace is what tells which bytes were being read.
    SCOPED_TRACE(bytes);
    expectReadersFollowTheRules(bytes);
  }
}

TEST_F(FilesTest, ReadingAcrossTheBufferKeepsTheRules) {
  // Every kind of line end, NULs inside a CR LF among them, straddling the reader's buffer.
  const std::string endings[] = {"\r\n", "\r", "\n", "\r\0\n"s, "\r\n", "\n"};
  std::string bytes;
  std::vector<std::string> lines;
  // The size is tested before a line is added, so the file ends up at 600 KiB or more.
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
  // Number 1 stays open here and in some tests below; TearDown lets it go.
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
  writeFile("many.txt", fileOf(0));
  for (std::uint64_t k : {0u, 1u, 16383u, 16384u, 16385u, 40000u, 65536u, 69999u}) {
    openFile("many.txt", 8, FileMode::Input, FileAccess::Read, FileSharing::Shared);
    // The count is made under number 8 and closed before number 1 reads, so what it leaves has to
    // outlast the close and serve another number.
    EXPECT_EQ(countLines(8), 70000u);
    closeFile(8);
    openFile("many.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
    skipLines(1, k);
    EXPECT_EQ(readLine(1), lineOf(static_cast<int>(k), 0)) << k;
    closeFile(1);
  }
  // A file changed after the count is read from its start again.
  openFile("many.txt", 8, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  countLines(8);
  closeFile(8);
  // Same name and same 70000 lines, but other offsets, so places noted during the count no longer
  // fit.
  writeFile("many.txt", fileOf(5));
  openFile("many.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  skipLines(1, 50000);
  EXPECT_EQ(readLine(1), lineOf(50000, 5));
}

TEST_F(FilesTest, ALineLongerThanTheStringLimitIsError14) {
  // Exactly the limit is still a line; the line end does not count towards it.
  writeFile("ok.txt", std::string(kMaxLineLength, 'a') + "\r\n");
  EXPECT_EQ(readAll("ok.txt").at(0).size(), kMaxLineLength);
  writeFile("long.txt", std::string(kMaxLineLength + 1, 'a') + "\r\nshort\r\n");
  openFile("long.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(countLines(1), 2u);  // counting keeps no text, so the length does not matter
  closeFile(1);
  openFile("long.txt", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared);
  EXPECT_EQ(errorOf([] { readLine(1); }), 14);
}

// Writing starts at the first end mark found near the end, and the mark and all behind it go. The
// two long cases fix what near means: a mark 128 bytes from the end, counting itself, is found,
// while one 201 bytes from the end is ordinary text and stays. No new mark is written after the
// text.
TEST_F(FilesTest, AppendWritesFromAnEndMarkNearTheEnd) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"a\r\n", "a\r\nnew\r\n"},
      {"a", "anew\r\n"},  // a last line without an end is continued
      {"a\r\n\x1a", "a\r\nnew\r\n"},
      {"a\r\n\x1a\x1a\x1a", "a\r\nnew\r\n"},
      {"a\r\n\x1a" "junk\r\n", "a\r\nnew\r\n"},
      {"\x1a" + std::string(200, 'x'), "\x1a" + std::string(200, 'x') + "new\r\n"},
      {std::string(200, 'x') + "\x1a" + std::string(127, 'y'), std::string(200, 'x') + "new\r\n"},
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
}

// A missing file in a folder that exists gives 53, but a folder that is missing, or is really a
// file, gives 76, in the modes that create files too. "no\\x" reaches the same error through a DOS
// backslash. Mode errors give 54, and a number that is out of range or not open gives 52.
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
         // Only the second open raises 55; the first has to succeed for the number to be taken.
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
    // Some actions fail with number 1 already open. Without this the next case would raise 55 in
    // place of its own error.
    abandonAllFiles();
  }
}

TEST_F(FilesTest, SharingConflictsFailAtOnce) {
  writeFile("tags", "x\r\n");
  // Opened directly, past the layer under test, so that its lock acts like another program's:
  // flock locks belong to an open file, not to the process.
  int holder = ::open("tags", O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(errorOf([] { openFile("tags", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }), 70);
  flock(holder, LOCK_UN);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);
  // Two shared locks go together, and errorOf gives 0 when nothing is raised.
  EXPECT_EQ(errorOf([] { openFile("tags", 1, FileMode::Input, FileAccess::Read, FileSharing::Shared); }), 0);
  closeFile(1);
  EXPECT_EQ(errorOf([] {
              // With access and sharing unstated the open wants the file to itself, so even a
              // shared lock held elsewhere refuses it.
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

TEST_F(FilesTest, OutputEmptiesAndTabsByTheFileColumn) {
  // The old text is 30 bytes and the new one 22, so anything left of the old would show at the
  // end.
  writeFile("out.txt", "old contents that are longer\r\n");
  openFile("out.txt", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  writeText(20, "abc");
  tabTo(20, 10);  // column 3 to 9
  writeText(20, "|\r");
  tabTo(20, 5);  // CR reset the column
  writeText(20, "|\n");
  tabTo(20, 3);  // LF does not move it: already past, so a line end first
  writeText(20, "|");
  // Tabs to column 1 or 0 write nothing, not even a line end, though the column is already past
  // them. The length stays 10 + 1 + 5 + 1 + 2 + 3 = 22, and it is asked for before the close.
  tabTo(20, 1);
  tabTo(20, 0);
  EXPECT_EQ(fileLength(20), 22);
  closeFile(20);
  EXPECT_EQ(readFile("out.txt"), "abc      |\r    |\n\r\n  |");
}

TEST_F(FilesTest, AFullDiskIsError61) {
  // Every write to /dev/full fails for lack of space, which gives a full disk without filling one.
  std::filesystem::create_symlink("/dev/full", "THETAG.TXT");
  openFile("THETAG.TXT", 20, FileMode::Output, FileAccess::Write, FileSharing::Shared);
  writeLine(20, "tag");
  // In Output mode the text is held back, so writeLine above passes and the failure comes out on
  // closing. In Append mode below, writeLine raises it at once.
  EXPECT_EQ(errorOf([] { closeAllFiles(); }), 61);
  EXPECT_EQ(freeFileNumber(), 1);  // the failed file is closed all the same
  openFile("THETAG.TXT", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(errorOf([] { writeLine(1, "x"); }), 61);
}

TEST_F(FilesTest, RandomAccessCreatesAndMeasures) {
  openFile("new.tag", 1, FileMode::RandomAccess, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(fileLength(1), 0);
  // Number 1 is taken by the open file, so 2 is the lowest one free.
  EXPECT_EQ(freeFileNumber(), 2);
  closeFile(1);
  closeFile(1);  // an unopened number is ignored
  EXPECT_TRUE(fileExists("new.tag"));
  writeFile("new.tag", "1234567");
  // Opening an existing file for random access keeps its contents, unlike Output, so all 7 bytes
  // are measured.
  openFile("new.tag", 1, FileMode::RandomAccess, FileAccess::ReadWrite, FileSharing::Shared);
  EXPECT_EQ(fileLength(1), 7);
}

}  // namespace
}  // namespace qcar
