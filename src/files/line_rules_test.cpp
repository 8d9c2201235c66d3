// Tests of the line rules: the lines that bytes hold, and the state each byte leaves.
#include "files/line_rules.h"

#include <gtest/gtest.h>

#include "support/line_cases.h"

namespace qcar {
namespace {

TEST(LineRules, LinesOfBytes) {
  for (const auto& c : testing::lineCases()) EXPECT_EQ(linesOf(c.bytes), c.lines) << c.bytes;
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
