// Tests of the copy check: the rule (case, blanks, the bytes a fold judges), the fast search held
// to a plain one line by line, and whole files read through the seam in pieces.
#include "files/line_copies.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/files.h"
#include "files/line_rules.h"
#include "support/temp_dir.h"
#include "system/run_error.h"

namespace qcar {
namespace {

using namespace std::string_literals;

bool holds(const std::string& file, const std::string& line) {
  CopyFinder finder(line);
  return finder.holdsCopy(reinterpret_cast<const unsigned char*>(file.data()), file.size(), 0,
                          true);
}

// The rule itself, line by line by the rules of line_rules.h.
bool holdsPlainly(const std::string& file, const std::string& line) {
  std::string form = comparedForm(line);
  std::vector<std::string> lines = linesOf(file);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return comparedForm(l) == form; });
}

TEST(CopyFinder, TheRule) {
  const struct {
    const char* what;
    std::string file, line;
    bool held;
  } cases[] = {
      {"the same bytes", "One\r\nNever trust a computer you cannot lift.\r\nTwo\r\n",
       "Never trust a computer you cannot lift.", true},
      {"case and blanks", "Never trust a computer you cannot lift.\r\n",
       "  never TRUST a computer   you cannot lift.  ", true},
      {"tabs are blanks", "A\tB\r\n", "a  b", true},
      {"a blank between words is needed", "Never trust\r\n", "Nevertrust", false},
      {"a word apart", "Never trust a computer\r\n", "Never trust a compute", false},
      {"longer", "Never trust\r\n", "Never trust me", false},
      {"LF and CR alone end lines", "x\nNever trust\ry\n", "NEVER TRUST", true},
      {"the last line needs no end", "x\r\nNever trust", "never trust", true},
      {"NULs are read past", "Ne\0ver trust\r\n"s, "never trust", true},
      {"a CR, NULs and an LF are one end", "Never\r\0\0\ntrust\r\n"s, "never trust", false},
      {"an empty line of NULs", "x\n\0\0\ny"s, "", true},
      {"CP437 and UTF-8 letters fold alike", "CAF\x90\r\n", "caf\xc3\xa9", true},
      {"UTF-8 capitals", "CAF\xc3\x89 au lait\r\n", "caf\x82 AU LAIT", true},
      {"a combining mark", "cafe\xcc\x81\r\n", "CAF\xc3\x89", true},
      {"Greek capitals", "\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91 ok\r\n",
       "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1 OK", true},
      {"the Kelvin sign is a k", "\xe2\x84\xaailo\r\n", "kilo", true},
      {"the long s is an s", "\xc5\xbfilk\r\n", "SILK", true},
      {"a Kelvin sign with NULs inside", "\xe2\x84\0\0\xaailo\r\n"s, "kilo", true},
      {"an accent is no plain letter", "cafe\r\n", "caf\xc3\xa9", false},
      {"CP437 bytes are no UTF-8 letters", "caf\xc3\xa9\r\n", "caf\xe2\x94\x9c\xc2\xa9", false},
      {"controls are themselves", "a\x01" "b\r\n", "A\x01" "B", true},
      {"the data ends at a Ctrl-Z", "x\r\n\x1aNever trust\r\n", "never trust", false},
      {"a blank line is a copy of an empty one", "x\r\n   \r\ny\r\n", "", true},
      {"so is an empty line", "x\r\n\r\ny\r\n", "  ", true},
      {"no empty line between CR and LF", "x\r\ny\r\n", "", false},
      {"nor between CR, NUL and LF", "x\r\0\ny"s, "", false},
      {"nor after the last line end", "x\r\n", "", false},
      {"an empty first line", "\r\nx\r\n", "", true},
      {"an LF then a CR LF holds one", "x\n\r\ny", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holds(c.file, c.line), c.held) << c.what;
    EXPECT_EQ(holdsPlainly(c.file, c.line), c.held) << c.what << " (the plain rule)";
  }
}

// Files of random lines from a few letters, blanks, line ends, NULs, CP437 and UTF-8 letters
// (whole and in pieces), and lines made from their lines: the fast search finds exactly what
// the plain one finds.
TEST(CopyFinder, FindsWhatALineByLineSearchFinds) {
  const std::string alphabet = std::string("aAbBkKsS  \t\r\n\r\n.", 17) + std::string(1, '\0') +
                               "\x82\x90\xc3\xa9\xe2\x84\xaa\xcc\x81";
  std::mt19937 random(1994);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  int found = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string file;
    std::size_t length = pick(300);
    for (std::size_t i = 0; i < length; ++i) file.push_back(alphabet[pick(alphabet.size())]);
    std::vector<std::string> lines = linesOf(file);
    std::string line;
    if (!lines.empty() && pick(3) != 0) {
      line = lines[pick(lines.size())];
      // The same line in other letter case and blanks, or one letter changed.
      for (char& c : line)
        if (c >= 'a' && c <= 'z' && pick(2)) c = static_cast<char>(c - 'a' + 'A');
      if (pick(4) == 0) line = "  " + line + " ";
      if (pick(4) == 0 && !line.empty()) line[pick(line.size())] = 'b';
    } else {
      for (std::size_t i = pick(6); i > 0; --i) line.push_back("abkKs \x82"[pick(7)]);
    }
    bool plain = holdsPlainly(file, line);
    found += plain;
    ASSERT_EQ(holds(file, line), plain) << "round " << round;
  }
  EXPECT_GT(found, 1000);  // the copies made were found, not only the lines that hold none
}

// Reads of at most a few kilobytes, each interrupted once: a short read is no end of the file.
class ShortReads : public FileSystem {
 public:
  ShortReads() { installFileSystem(this); }
  ~ShortReads() override { installFileSystem(nullptr); }
  ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset) override {
    if ((interrupt_ = !interrupt_)) {
      errno = EINTR;
      return -1;
    }
    ++reads;
    return FileSystem::readAt(fd, buffer, std::min(size, most), offset);
  }
  std::size_t most = 3001;
  int reads = 0;
  int readError = 0;

 private:
  bool interrupt_ = false;
};

class FailingReads : public FileSystem {
 public:
  FailingReads() { installFileSystem(this); }
  ~FailingReads() override { installFileSystem(nullptr); }
  ssize_t readAt(int, void*, std::size_t, off_t) override {
    errno = EIO;
    return -1;
  }
};

bool fileHolds(const std::string& bytes, const std::string& line) {
  testing::writeFile("TAGLINES", bytes);
  int fd = ::open("TAGLINES", O_RDONLY);
  bool held = fileHoldsCopy(fd, CopyFinder(line));
  ::close(fd);
  return held;
}

TEST(CopyFinder, ReadsAWholeFileInPieces) {
  testing::ScopedTempDir dir;
  std::string many;
  for (int i = 0; many.size() < 600 * 1024; ++i) many += "Line number " + std::to_string(i) + "\r\n";
  // Lines across the edge of every read, of the large reads and of short ones.
  for (std::size_t cut : {std::size_t{256 * 1024}, std::size_t{512 * 1024}, std::size_t{3001}}) {
    std::string bytes = many.substr(0, cut - 5) + "\r\nNever trust a computer\r" +
                        many.substr(cut - 5);
    EXPECT_TRUE(fileHolds(bytes, "never TRUST a computer")) << cut;
    ShortReads shortReads;
    EXPECT_TRUE(fileHolds(bytes, "never TRUST a computer")) << cut;
    EXPECT_GT(shortReads.reads, static_cast<int>(cut / 3001));
  }
  EXPECT_FALSE(fileHolds(many, "Line number"));
  EXPECT_TRUE(fileHolds(many, "line  number 1"));
  EXPECT_FALSE(fileHolds(many + "\x1a" + "Past the end\r\n", "past the end"));
  // A CR at the end of one read and its LF at the start of the next hold no empty line.
  std::string edge = std::string(256 * 1024 - 2, 'x') + "\r\r\nA\r\n";
  EXPECT_TRUE(fileHolds(edge, ""));
  edge = std::string(256 * 1024 - 1, 'x') + "\r\nA\r\n";
  EXPECT_FALSE(fileHolds(edge, ""));
  // A line too long for any reader is passed over, and the lines after it are read.
  std::string longLine = std::string(200 * 1024, 'a') + "\r\nNever trust\r\n";
  EXPECT_TRUE(fileHolds(longLine, "never trust"));
  EXPECT_FALSE(fileHolds(longLine, std::string(200 * 1024, 'a')));
  EXPECT_FALSE(fileHolds("", ""));
  FailingReads failing;
  try {
    fileHolds(many, "x");
    ADD_FAILURE() << "a failed read went unnoticed";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 57);
  }
}

using testing::readFile;
using testing::writeFile;

// Counts what the file code reads through readAt, the way the sweeps read.
class CountingReads : public FileSystem {
 public:
  CountingReads() { installFileSystem(this); }
  ~CountingReads() override { installFileSystem(nullptr); }
  ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset) override {
    ssize_t got = FileSystem::readAt(fd, buffer, size, offset);
    if (got > 0) bytes += got;
    return got;
  }
  std::int64_t bytes = 0;
};

bool addTo(const std::string& file, const std::string& line, Charset fallback) {
  writeFile("TAGLINES", file);
  openFile("TAGLINES", 1, FileMode::Append, FileAccess::ReadWrite, FileSharing::Shared);
  bool added = addLineOnce(1, line, fallback);
  closeFile(1);
  return added;
}

TEST(AddLineOnce, InTheFilesCharsetAndNeverACopy) {
  using namespace std::string_literals;
  testing::ScopedTempDir dir;
  constexpr Charset kCp437 = Charset::Cp437, kUtf8 = Charset::Utf8;
  const struct {
    const char* what;
    std::string file, line;
    Charset fallback;
    std::string after;
  } cases[] = {
      {"plain ASCII as it is", "Old\r\n", "New", kCp437, "Old\r\nNew\r\n"},
      {"UTF-8 into CP437", "Gr\x81\xe1" "e\r\n", "caf\xc3\xa9", kUtf8, "Gr\x81\xe1" "e\r\ncaf\x82\r\n"},
      {"CP437 into UTF-8", "Gr\xc3\xbc\xc3\x9f" "e\r\n", "caf\x82", kCp437,
       "Gr\xc3\xbc\xc3\x9f" "e\r\ncaf\xc3\xa9\r\n"},
      {"a mixed file is CP437", "\xc3\xa9t\xc3\xa9\r\n\x82t\x82\r\n", "caf\xc3\xa9", kUtf8,
       "\xc3\xa9t\xc3\xa9\r\n\x82t\x82\r\ncaf\x82\r\n"},
      {"an ASCII file takes the fallback", "Old\r\n", "caf\xc3\xa9", kCp437, "Old\r\ncaf\x82\r\n"},
      {"or keeps UTF-8", "Old\r\n", "caf\xc3\xa9", kUtf8, "Old\r\ncaf\xc3\xa9\r\n"},
      {"a copy in the other charset", "CAF\x90\r\n", "caf\xc3\xa9", kUtf8, "CAF\x90\r\n"},
      {"a copy of what the line becomes", "10 EUR\r\n\x82\r\n", "10 \xe2\x82\xac", kUtf8,
       "10 EUR\r\n\x82\r\n"},
      {"a copy after a NUL and before a Ctrl-Z", "A\0b\r\n\x1a"s, "ab", kCp437, "A\0b\r\n\x1a"s},
  };
  for (const auto& c : cases) {
    bool added = addTo(c.file, c.line, c.fallback);
    EXPECT_EQ(readFile("TAGLINES"), c.after) << c.what;
    EXPECT_EQ(added, c.after != c.file) << c.what;
  }
}

TEST(AddLineOnce, ReadsTheFileOnceUnlessTheLineTurnsOutToNeedTheOtherCharset) {
  testing::ScopedTempDir dir;
  std::string many;
  for (int i = 0; many.size() < 1024 * 1024; ++i) many += "Line number " + std::to_string(i) + "\r\n";
  const auto size = static_cast<std::int64_t>(many.size());
  const struct {
    const char* what;
    std::string file, line;
    int sweeps;
  } cases[] = {
      {"plain ASCII", many, "A new line", 1},
      {"plain ASCII found at the end", many + "A NEW LINE\r\n", "a new line", 1},
      {"UTF-8 into a UTF-8 file", many + "\xc3\xa9t\xc3\xa9\r\n", "caf\xc3\xa9", 1},
      {"UTF-8 into an ASCII file, the fallback UTF-8", many, "caf\xc3\xa9", 1},
      {"UTF-8 into a CP437 file", many + "\x82t\x82\r\n", "caf\xc3\xa9", 2},
  };
  for (const auto& c : cases) {
    CountingReads reads;
    addTo(c.file, c.line, Charset::Utf8);
    // Each sweep reads the file once; the append itself reads its last bytes.
    EXPECT_GE(reads.bytes, c.sweeps * size) << c.what;
    EXPECT_LT(reads.bytes, (c.sweeps + 1) * size) << c.what;
  }
}

}  // namespace
}  // namespace qcar
