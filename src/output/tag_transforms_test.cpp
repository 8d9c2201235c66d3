// Tests of the tag transforms: the reversal, the date, time and line-break variables, the name
// markers.
#include "output/tag_transforms.h"

#include <gtest/gtest.h>

#include <string>

#include "board/caller_name.h"
#include "settings/settings.h"
#include "support/fixed_clock.h"
#include "support/scripted_console.h"
#include "system/clock.h"
#include "system/run_state.h"

namespace qcar {
namespace {

class TagTransforms : public ::testing::Test {
 protected:
  TagTransforms() {
    installClock(&clock_);
    settings = Settings{};
    settings.tagPrefix = "... ";
    resetRunState();
  }
  ~TagTransforms() override {
    installClock(nullptr);
    resetRunState();
  }
  std::string transformed(std::string tag) {
    transformTag(tag);
    return tag;
  }
  testing::FixedClock clock_;
  testing::ScriptedConsole console_;
};

const std::string kDate = "12-24-1999";
const std::string kTime = "13:45:30";

// A variable is used up with both its at signs: in "@D@T@" the date takes the middle one, so "T@"
// stays text. "@D@" reads the same backwards, which is why it still expands after a reversal.
TEST_F(TagTransforms, ExamplesBeforeAndAfter) {
  const struct {
    std::string before, after;
  } cases[] = {
      {"B@ (Hello?)", "(\xA8olleH)"},
      {"B@ [a/b]", "[b\\a]"},
      {"B@ Today is @D@", kDate + " si yadoT"},
      {"one@R@two", "one\r\n    two"},
      {"@D@T@", kDate + "T@"},
      {"@d@ and @T@", "@d@ and " + kTime},
      {"B@ ", ""},
      {"B@ {'`<>}\\", "/{<>'`}"},
      {"B@ \xA8?", "\xA8\xA8"},  // the inverted mark is never turned back
      {"b@ not reversed @T@", "b@ not reversed " + kTime},
      {" B@ not at the start", " B@ not at the start"},
      {"B@no space", "B@no space"},
      {"just an @ sign", "just an @ sign"},
      {"@R@@T@", "\r\n    " + kTime},
      {"@D@@D@", kDate + kDate},
      {"@@D@", "@" + kDate},
      {"tail @D", "tail @D"},
  };
  for (const auto& c : cases) EXPECT_EQ(transformed(c.before), c.after) << c.before;
  EXPECT_EQ(testing::rowOf(console_.screen(), 1), "[Searching for Variables......]");
  EXPECT_EQ(console_.screen().cursorColumn(), 1);
}

TEST_F(TagTransforms, LineBreakFollowsTheLineEndModeAndThePrefix) {
  settings.stripLineFeeds = true;
  EXPECT_EQ(transformed("a@R@b"), "a\r    b");
  settings.stripLineFeeds = false;
  // "NO" counts here as a prefix two characters long, so the second line is indented by two
  // blanks.
  settings.tagPrefix = "NO";
  EXPECT_EQ(transformed("a@R@b"), "a\r\n  b");
}

TEST_F(TagTransforms, CentreModeRemovesTheLineBreakAndSkipsWhatMovesIn) {
  settings.centerTag = true;
  EXPECT_EQ(transformed("a@R@b"), "ab");
  // The "@T@" moves into the position just examined, so it stays as text.
  EXPECT_EQ(transformed("@R@@T@"), "@T@");
  // Once the break is gone, the blank takes the position the scan has passed, and "@T@" at
  // position 3 is still found.
  EXPECT_EQ(transformed("x@R@ @T@"), "x " + kTime);
}

// "B@ @LN@" is the shortest reversed tag with a whole marker: seven characters, the least at which
// reverseTagText looks for one.
TEST_F(TagTransforms, NameMarkersBecomeTheCallersNameInAnyLetterCase) {
  setCallerName("John Q. Smith");
  const struct {
    std::string before, after;
  } cases[] = {
      {"Thanks for reading, @FN@!", "Thanks for reading, John!"},
      {"Yours, @N@", "Yours, John Q. Smith"},
      {"Mr @LN@", "Mr Smith"},
      {"@fn@ @Ln@ @n@", "John Smith John Q. Smith"},
      {"@FN@@LN@@N@", "JohnSmithJohn Q. Smith"},
      {"@@FN@@", "@John@"},
      {"@FN@ on @D@ at @T@", "John on " + kDate + " at " + kTime},
      {"@F@ @FNx@ @N", "@F@ @FNx@ @N"},
      // Reversed, a name marker still reads as one, and the name forwards.
      {"B@ Hi @FN@ (@LN@)", "(Smith) John iH"},
      {"B@ @n@?", "\xA8John Q. Smith"},
      // Right after the marker of reversal too, and as the whole text.
      {"B@ @FN@ hi", "ih John"},
      {"B@ @LN@", "Smith"},
  };
  for (const auto& c : cases) EXPECT_EQ(transformed(c.before), c.after) << c.before;

  // With no blank in the name, its first and last word are both the whole name.
  setCallerName("Cher");
  EXPECT_EQ(transformed("@FN@/@LN@/@N@"), "Cher/Cher/Cher");
}

// The turn comes first and the expansion after, so every variable must survive the turn: those
// that read the same backwards by themselves, the others ("@FN@", "@LN@") moved whole.
TEST_F(TagTransforms, AReversedTagExpandsEveryVariableForwards) {
  setCallerName("Ann Lee");
  const struct {
    std::string variable, value;
  } cases[] = {
      {"@D@", kDate},    {"@T@", kTime},   {"@R@", "\r\n    "},
      {"@FN@", "Ann"},   {"@fn@", "Ann"},  {"@LN@", "Lee"},
      {"@lN@", "Lee"},   {"@N@", "Ann Lee"}, {"@n@", "Ann Lee"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transformed("B@ (" + c.variable + "]"), "[" + c.value + ")") << c.variable;
    EXPECT_EQ(transformed("B@ " + c.variable + "ab"), "ba" + c.value) << c.variable;
    EXPECT_EQ(transformed("B@ ab" + c.variable), c.value + "ba") << c.variable;
  }
  // Without a name the name markers are plain text, turned like any other.
  setCallerName("");
  EXPECT_EQ(transformed("B@ (@FN@]"), "[@NF@)");
}

TEST_F(TagTransforms, ANameThatHoldsMarkersIsNotExpandedAgain) {
  setCallerName("@D@ @R@ @FN@");
  EXPECT_EQ(transformed("[@N@] @T@"), "[@D@ @R@ @FN@] " + kTime);
  EXPECT_EQ(transformed("@FN@@LN@@FN@"), "@D@@FN@@D@");
  // The reversal is tested before names go in, so a name that brings "B@ " to the front turns
  // nothing round.
  setCallerName("B@ x");
  EXPECT_EQ(transformed("@N@ @R@"), "B@ x \r\n    ");
}

TEST_F(TagTransforms, WithoutANameTheMarkersStayAsTheyAre) {
  EXPECT_EQ(transformed("Hi @FN@ @LN@ @N@ @D@"), "Hi @FN@ @LN@ @N@ " + kDate);
  // With no name known, the marker is turned letter by letter.
  EXPECT_EQ(transformed("B@ @FN@"), "@NF@");
}

TEST_F(TagTransforms, TimeRoundsHundredthsOfFiftyUp) {
  clock_.time.nanosecond = 500'000'000;
  EXPECT_EQ(timeText(), "13:45:31");
  // Rounding up carries through seconds, minutes and hours past midnight.
  clock_.time = {1999, 12, 31, 23, 59, 59, 990'000'000};
  EXPECT_EQ(timeText(), "00:00:00");
  clock_.time = {2026, 1, 2, 3, 4, 5, 0};
  EXPECT_EQ(timeText(), "03:04:05");
  EXPECT_EQ(dateText(), "01-02-2026");
}

}  // namespace
}  // namespace qcar
