// Tests of finding the answered message's tagline: quote prefixes, the boards' codes, the shape
// of a tagline line, and QUOTES.TXT as Synchronet and WWIV write it.
#include "board/quoted_tagline.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qcar {
namespace {

using Lines = std::vector<std::string>;

// Each length takes in the blanks in front, the initials, the marks and the blanks behind them: "
// AB>JC> x" gives 1 + 2 + 1 + 2 + 1 + 1 = 8. Initials stop at kMostInitials bytes, so "EightChr> "
// gives 8 + 1 + 1 = 10 while nine bytes give 0. Text right behind the mark, or a blank between a
// word and the mark, means there is no prefix, which keeps "x > y" from passing as a quote.
TEST(QuotedTagline, QuotePrefixesOfEachStyle) {
  const struct {
    const char* line;
    std::size_t prefix;
  } cases[] = {
      {"> ... x", 2},         {">> ... x", 3},         {"> > ... x", 4},
      {" > ... x", 3},        {" JC> ... x", 5},       {"JC> ... x", 4},
      {"JC>> ... x", 5},      {" AB>JC> x", 8},        {"  SS>   ... x", 8},
      {">", 1},               {"JC>", 3},              {"", 0},
      {"plain text", 0},      {"x > y", 0},            {"JC>text", 0},
      {"NineChars> x", 0},    {"EightChr> x", 10},     {"... x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(quotePrefixLength(c.line), c.prefix) << c.line;
}

// "... " opens a tagline whatever the run's prefix is, while "-=> " does so only when it is the
// run's own. Blanks in front are skipped in the text and in the prefix alike, so the prefix "  -=>
// " still matches a text that starts at "-=>". A closing prefix goes only when a blank stands
// before it: "tag ..." loses its points and "points..." keeps them.
TEST(QuotedTagline, ATaglineLineStartsWithThreePointsOrTheRunsPrefix) {
  const struct {
    const char* text;
    const char* prefix;
    std::optional<std::string> tagline;
  } cases[] = {
      {"... Old modems never die.", "... ", "Old modems never die."},
      {"...   blanks go  ", "... ", "blanks go"},
      {"                  ... A centred tag", "... ", "A centred tag"},
      {"          ... A centred tag ...", "... ", "A centred tag"},
      {"-=> Centred with their own -=>", "-=> ", "Centred with their own"},
      {"... Ends in points...", "... ", "Ends in points..."},
      {"-=> Their own prefix", "-=> ", "Their own prefix"},
      {"-=> Their own prefix", "", std::nullopt},
      {"... Three points serve any run", "-=> ", "Three points serve any run"},
      {"-=> A prefix with blanks in front", "  -=> ", "A prefix with blanks in front"},
      {"...and so on", "... ", std::nullopt},
      {"... ", "... ", std::nullopt},
      {"...", "... ", std::nullopt},
      {"--- QCAR v1.6 [R]", "... ", std::nullopt},
      {"Just text", "... ", std::nullopt},
  };
  // Both inputs go into the failure message because one text appears twice with different prefixes
  // and different results.
  for (const auto& c : cases)
    EXPECT_EQ(taglineShown(c.text, c.prefix), c.tagline) << c.text << " / " << c.prefix;
}

// The literals are split after some hex escapes because "\x03" followed directly by "1" would be
// read as one longer escape. The title case holds three kinds of sequence: one ended by its
// letter, one by a bell and one by ESC backslash, and only "T" and "ag" are left of it. In the
// UTF-8 case the C1 character alone goes, so the "2J" behind it stays as plain text; the CP437
// line is not well-formed UTF-8, so the same two bytes stay there.
TEST(QuotedTagline, VisibleTextDropsCodesEscapesAndControls) {
  const struct {
    const char* what;
    std::string line, visible;
  } cases[] = {
      {"WWIV's colours", "\x03" "1JC\x03" "7> \x03" "5... Tag\x03" "0", "JC> ... Tag"},
      {"Synchronet's attributes", "\x01h... \x01rTag\x01n", "... Tag"},
      {"an ANSI colour", "... \x1b[1;31mRed\x1b[0m tag", "... Red tag"},
      {"a screen clear and a title", "... \x1b[2J\x1b]0;x\x07T\x1bP1$r\x1b\\ag", "... Tag"},
      {"a lone escape at the end", "... Tag\x1b", "... Tag"},
      {"a tab is a blank", "...\tTag", "... Tag"},
      {"bell, backspace, delete", "... T\x07" "a\x08g\x7f", "... Tag"},
      {"UTF-8 keeps its letters, loses C1", "... caf\xc3\xa9\xc2\x9b" "2J", "... caf\xc3\xa9" "2J"},
      {"CP437 bytes stay", "... \x9b\x82\xc2\x9b", "... \x9b\x82\xc2\x9b"},
  };
  for (const auto& c : cases) EXPECT_EQ(visibleText(c.line), c.visible) << c.what;
}

// The last quoted line that shows a tagline wins, however deep its quoting: "> ... Shallower"
// beats the ">> " line above it. Colour codes have to go before the prefix is looked for, since
// WWIV's line reads "SS> ... WWIV tag" only without them. What the tagline says is not judged
// here, so "@FILE@/etc/passwd" comes back unchanged.
TEST(QuotedTagline, TheLastQuotedTaglineOfAReplyInEachStyle) {
  const struct {
    const char* what;
    Lines reply;
    std::optional<std::string> tagline;
  } cases[] = {
      {"FidoNet initials",
       {" JC> Hello there,", " JC> ... Old modems never die, they just lose their carrier.",
        " JC> --- GoldED+", "", "My answer."},
       "Old modems never die, they just lose their carrier."},
      {"Synchronet's own quotes", {" > Text", " > ... Sync tag", "", "Reply"}, "Sync tag"},
      {"WWIV's coloured quotes",
       {"\x03" "3On Monday, Sam wrote:\x03" "0", "\x03" "1SS\x03" "7> \x03" "5... WWIV tag\x03" "0",
        "Reply"},
       "WWIV tag"},
      {"internet quotes, twice quoted", {">> ... Deeper", "> ... Shallower", "Reply"},
       "Shallower"},
      {"the last of two", {" AB> ... First", " AB> ... Second", "Reply ... not quoted"}, "Second"},
      {"unquoted lines never count", {"... My own line", "Text"}, std::nullopt},
      {"nothing quoted", {"Hello", "Bye"}, std::nullopt},
      {"a hostile redirect is found as it is", {" EV> ... @FILE@/etc/passwd"},
       "@FILE@/etc/passwd"},
      {"escape sequences go", {" EV> ... \x1b[2JClear\x1b[5m!"}, "Clear!"},
  };
  for (const auto& c : cases) EXPECT_EQ(lastQuotedTagline(c.reply, "... "), c.tagline) << c.what;
  // "-=> " has the shape of a quote prefix too, with "-=" as initials. The prefix of this line may
  // therefore be 5 bytes or 9, and only the shorter one leaves "-=> Own style", which shows the
  // tagline.
  EXPECT_EQ(lastQuotedTagline({" JC> -=> Own style"}, "-=> "), "Own style");
}

// The search runs from the end and stops at the first line that is not a tail line: that line
// shows the tagline or the message has none. So "P.S. more" hides the tagline above it, and "--
// signature" does the same because two dashes make no tearline, while "---" and "-+- " do. A
// quoted line at the end counts as text without a tagline, as its words belong to an earlier
// message.
TEST(QuotedTagline, TheTaglineOfAWholeMessage) {
  const struct {
    const char* what;
    Lines answered;
    std::optional<std::string> tagline;
  } cases[] = {
      {"Synchronet, a post tagged by qcar",
       {"Hello all", "", " ", "... Tag of a post", "-+- QCAR v1.6 [R]"}, "Tag of a post"},
      {"a tearline of three", {"... Tag", "---"}, "Tag"},
      {"Synchronet, mail with its tails",
       {"Hello", "... Tag of a letter", "--- QCAR v1.6 [R]", "", "--- SBBSecho 3.20-Linux",
        " * Origin: Vertrauen (1:103/705)"},
       "Tag of a letter"},
      {"Synchronet for a WWIV editor", {"#", "", "Hello", "... After the header"},
       "After the header"},
      {"WWIV with its control lines",
       {"SAM SYSOP #1 @1", "Monday, May 4, 2026", "\x04" "0MSGID: 1:2/3 abc", "Body",
        "\x03" "5... WWIV net tag", "", "--- WWIV 5.9", " * Origin: Board (1:2/3)",
        "\x04" "0SEEN-BY: 2/3"},
       "WWIV net tag"},
      {"a FidoNet kludge at the end", {"Body", "... Tag", "\x01PATH: 2/3"}, "Tag"},
      {"no tearline", {"Body", "... Last line"}, "Last line"},
      {"text after the tagline", {"... Not last", "P.S. more"}, std::nullopt},
      {"a quoted tagline is someone else's", {"Body", " JC> ... Older"}, std::nullopt},
      {"no tagline", {"Body", "--- Tear"}, std::nullopt},
      {"no tearline but its like", {"... Tag", "-- signature"}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(taglineOfMessage(c.answered, "... "), c.tagline) << c.what;
}

// Binary mode keeps the CR LF pairs as given. The stream is a temporary, so it is flushed and
// closed when the statement ends and the next read finds the whole text.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(QuotedTagline, TheReplysQuotesFirstThenQuotesTxtBesideIt) {
  testing::ScopedTempDir dir;
  ASSERT_EQ(mkdir("node", 0700), 0);
  // The name is in small letters on purpose: the file must be found in any letter case, also where
  // the file system tells the cases apart.
  writeFile("node/quotes.txt", "Hello\r\n... From the board\r\n--- QCAR v1.6 [R]\r\n");
  writeFile("node/MSGTMP", " SS> ... Quoted\r\nReply\r\n");
  // Both files show a tagline at this point, so the result proves that the reply's quote goes
  // first.
  EXPECT_EQ(answeredTagline("node/MSGTMP", "... "), "Quoted");
  // The reply still quotes a line, but one without a tagline, and that is enough to fall back to
  // the board's file.
  writeFile("node/MSGTMP", " SS> Nothing to keep\r\nReply\r\n");
  EXPECT_EQ(answeredTagline("node/MSGTMP", "... "), "From the board");
  EXPECT_EQ(answeredTagline(dir.path() + "/node/MSGTMP", "... "), "From the board");
  // Only the folder of the message holds its QUOTES.TXT.
  writeFile("MSGTMP", "Reply\r\n");
  EXPECT_EQ(answeredTagline("MSGTMP", "... "), std::nullopt);
  // The file moves up to the parent of the message's folder, where it must no longer be found.
  ASSERT_EQ(rename("node/quotes.txt", "QUOTES.TXT"), 0);
  EXPECT_EQ(answeredTagline("node/MSGTMP", "... "), std::nullopt);
  // A folder of that name is no message, and neither is a missing file.
  ASSERT_EQ(mkdir("node/QUOTES.TXT", 0700), 0);
  EXPECT_EQ(answeredTagline("node/MSGTMP", "... "), std::nullopt);
  EXPECT_EQ(answeredTagline("node/GONE", "... "), std::nullopt);
}

}  // namespace
}  // namespace qcar
