// Tests of the numbers: rounding, printing, reading, and the digits a signal handler writes.
#include "system/numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace qcar {
namespace {

// Ties with an odd and an even whole part are both listed, since rounding every half upward would
// pass 37.5 but turn 36.5 into 37.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const struct {
    double in;
    long long out;
  } cases[] = {
      {36.5, 36}, {37.5, 38}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
      {39.5, 40}, {29.5, 30}, {27.5, 28}, {23.5, 24}, {24.5, 24}, {0.4999, 0}, {0.5001, 1},
      {-0.51, -1}, {7, 7}, {0, 0},
  };
  // The streamed input names the failing row, and EXPECT lets the later rows still run.
  for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

// Floats widened to double carry their error along: 0.95f is about 0.94999999, which seven
// significant digits round back to .95 and eight would expose.
TEST(NumberText, SignPlaceThenDigits) {
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {0, " 0"},
      {53, " 53"},
      {76, " 76"},
      {-2, "-2"},
      {1234, " 1234"},
      {12345, " 12345"},
      {static_cast<double>(0.95f), " .95"},
      {static_cast<double>(19.0f / 20.0f), " .95"},
      {static_cast<double>(21.0f / 20.0f), " 1.05"},
      {static_cast<double>(1.0f / 3.0f), " .3333333"},
      {-0.25, "-.25"},
      {2.5, " 2.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.in), c.out) << c.in;
}

// An exponent letter counts only with digits after it, so "1e+" stays 1, while D serves as E does:
// "2D1" is 20.
TEST(NumberValue, ReadsTheNumberThatBeginsTheText) {
  const struct {
    const char* in;
    double out;
  } cases[] = {
      {"3", 3},         {"  3", 3},        {"2.5", 2.5},    {"-4", -4},     {"+7", 7},
      {"", 0},          {"abc", 0},        {"12abc", 12},   {"1e2", 100},   {"1E+2", 100},
      {"1e", 1},        {"1e+", 1},        {".5", 0.5},     {"-.5", -0.5},  {".", 0},
      {"-", 0},         {"3 4", 3},        {"0", 0},        {"1,000", 1},   {"5.", 5},
      {"2D1", 20},
  };
  // Allows a difference of 4 units in the last place.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberValue(c.in), c.out) << c.in;
}

TEST(WriteDigits, WritesTheDigitsAndGivesThePlaceAfterThem) {
  const struct {
    unsigned long long in;
    std::string out;
  } cases[] = {{0, "0"}, {7, "7"}, {25, "25"}, {4194304, "4194304"},
               {18446744073709551615ull, "18446744073709551615"}};
  for (const auto& c : cases) {
    // 23 fillers and a NUL: even the longest value, 20 digits, leaves an x at end.
    char buf[24] = "xxxxxxxxxxxxxxxxxxxxxxx";
    char* end = writeDigits(buf, c.in);
    EXPECT_EQ(std::string(buf, end), c.out);
    // Fails if a terminator or an extra digit was written.
    EXPECT_EQ(*end, 'x');
  }
}

}  // namespace
}  // namespace qcar
