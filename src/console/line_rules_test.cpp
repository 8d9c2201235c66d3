// Tests of the line rules: the lines that bytes hold, and the state each byte leaves.
#include "console/line_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qcar {
namespace {

using namespace std::string_literals;

TEST(LineRules, LinesOfBytes) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      // DOS files.
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\r\n", {"a", ""}},
      {"\r\n\r\n", {"", ""}},
      {"  two spaces  \r\n", {"  two spaces  "}},
      {"\xb0\xdb\x01\x1b[2J\r\n", {"\xb0\xdb\x01\x1b[2J"}},  // other control bytes are text
      // A CR alone, an LF alone.
      {"a\rb\r", {"a", "b"}},
      {"a\nb\nc\n", {"a", "b", "c"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two ends: only CR LF is one
      {"a\r\n\nb", {"a", "", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      // The last line needs no end.
      {"a\r\nb", {"a", "b"}},
      {"a", {"a"}},
      {"", {}},
      // NUL is dropped wherever it stands, even between a CR and its LF.
      {"a\0b\r\n"s, {"ab"}},
      {"a\r\0\nb"s, {"a", "b"}},
      {"a\r\n\0"s, {"a"}},
      {"\0\0"s, {}},
      {"\0\n"s, {""}},
      // Ctrl-Z ends the data.
      {"a\r\nb\x1a" "c\r\n", {"a", "b"}},
      {"a\r\x1a\n", {"a"}},
      {"\x1a" "a\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << c.bytes;
}

TEST(LineRules, EachByteAndTheStateItLeaves) {
  LineScanState s;
  EXPECT_EQ(stepLine('a', s), LineByte::Text);
  EXPECT_TRUE(s.lineOpen);
  EXPECT_EQ(stepLine('\r', s), LineByte::LineEnd);
  EXPECT_TRUE(s.dropLineFeed);
  EXPECT_FALSE(s.lineOpen);
  EXPECT_EQ(stepLine(0, s), LineByte::Dropped);
  EXPECT_TRUE(s.dropLineFeed);  // a NUL does not part a CR from its LF
  EXPECT_EQ(stepLine('\n', s), LineByte::Dropped);
  EXPECT_FALSE(s.dropLineFeed);
  EXPECT_EQ(stepLine('\n', s), LineByte::LineEnd);
  EXPECT_EQ(stepLine('b', s), LineByte::Text);
  EXPECT_EQ(stepLine(26, s), LineByte::DataEnd);
  EXPECT_TRUE(s.ended);
  EXPECT_TRUE(s.lineOpen);  // the line before the Ctrl-Z still counts
  EXPECT_EQ(stepLine('c', s), LineByte::DataEnd);
}

}  // namespace
}  // namespace qcar
