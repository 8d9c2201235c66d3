// Tests of the program's own options: what each takes, where they end, and what is refused.
#include "flow/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qcar {
namespace {

using Arguments = std::vector<std::string>;

// Checks parseOptions through its returned value alone: the fields set, the tail left over and the
// complaint. Each call starts from fresh defaults, so the cases do not depend on one another.
// Single calls cover values and repeats, while tables cover where the options end and which
// arguments are refused. The refusal table runs every row twice, before and after a switch, to
// show that the same text is an error only while options are still being read.
TEST(Options, EachOptionSetsItsFieldAndTheRestIsTheTail) {
  ParsedOptions parsed = parseOptions({"--charset=cp437", "--idle=300", "--config=/srv/a b.cfg",
                                       "--caller=Ann Lee", "--door", "--message=../m s g",
                                       "/MENU", "--help", "x"});
  EXPECT_EQ(parsed.complaint, "");
  const Options& o = parsed.options;
  EXPECT_EQ(o.charset, "cp437");
  EXPECT_EQ(o.idleSeconds, 300);
  EXPECT_EQ(o.configFile, "/srv/a b.cfg");
  EXPECT_EQ(o.caller, "Ann Lee");
  EXPECT_TRUE(o.door);
  EXPECT_EQ(o.messageFile, "../m s g");
  EXPECT_FALSE(o.help);  // past the first switch it is part of the tail
  EXPECT_EQ(o.tail, (Arguments{"/MENU", "--help", "x"}));

  // With no arguments the loop never runs, so these are the defaults the Options members declare.
  Options none = parseOptions({}).options;
  EXPECT_EQ(none.charset, "auto");
  EXPECT_EQ(none.idleSeconds, 0);
  EXPECT_EQ(none.caller, std::nullopt);
  EXPECT_FALSE(none.door);
  // An empty name still fills the optional, which keeps it distinct from no --caller at all; main
  // passes a name on only when the optional is filled.
  EXPECT_EQ(parseOptions({"--caller="}).options.caller, "");  // given, and empty
}

TEST(Options, WhereTheOptionsEnd) {
  // Only the first "--" is consumed, so in the second row the other one stays in the tail. "-h" is
  // turned into "--help" at index 0 alone; later it lacks the two dashes and ends the options like
  // a switch.
  const struct {
    Arguments arguments;
    bool help;
    Arguments tail;
  } cases[] = {
      {{"--", "--help", "/MENU"}, false, {"--help", "/MENU"}},  // "--" ends them
      {{"--door", "--", "--", "x"}, false, {"--", "x"}},
      {{"-h"}, true, {}},
      {{"-h", "/MENU"}, true, {"/MENU"}},
      {{"--door", "-h"}, false, {"-h"}},  // only as the first argument
      {{"-x", "--help"}, false, {"-x", "--help"}},
      {{"/?"}, false, {"/?"}},
  };
  for (const auto& c : cases) {
    ParsedOptions parsed = parseOptions(c.arguments);
    // The failure text uses the first argument, so a row added here must hold at least one.
    EXPECT_EQ(parsed.complaint, "") << c.arguments.front();
    EXPECT_EQ(parsed.options.help, c.help) << c.arguments.front();
    EXPECT_EQ(parsed.options.tail, c.tail) << c.arguments.front();
  }
}

TEST(Options, TheLastOneCountsAndVersionEndsTheReading) {
  EXPECT_EQ(parseOptions({"--charset=utf8", "--charset=cp437"}).options.charset, "cp437");
  EXPECT_EQ(parseOptions({"--caller=Ann", "--caller=Bob"}).options.caller, "Bob");
  // Reading returns right after --version, so --bogus is never looked at. In the opposite order
  // --bogus is met first and its complaint returns.
  ParsedOptions version = parseOptions({"--version", "--bogus"});
  EXPECT_TRUE(version.options.version);
  EXPECT_EQ(version.complaint, "");
  EXPECT_NE(parseOptions({"--bogus", "--version"}).complaint, "");
}

TEST(Options, WhatIsRefusedIsNamed) {
  // Names and values match exactly, case included. A "=" with nothing after it still counts as a
  // value, which is why "--version=" is refused, while "--config=" fails for being empty.
  const struct {
    const char* argument;
    const char* complaint;
  } cases[] = {
      {"--bogus", "qcar: unrecognized option '--bogus'"},
      {"--bogus=1", "qcar: unrecognized option '--bogus=1'"},
      {"--DOOR", "qcar: unrecognized option '--DOOR'"},
      {"--charset", "qcar: --charset takes cp437, utf8 or auto"},
      {"--charset=", "qcar: --charset takes cp437, utf8 or auto"},
      {"--charset=latin1", "qcar: --charset takes cp437, utf8 or auto"},
      {"--charset=CP437", "qcar: --charset takes cp437, utf8 or auto"},
      {"--idle", "qcar: --idle takes a number of seconds, 0 to 999999"},
      {"--idle=", "qcar: --idle takes a number of seconds, 0 to 999999"},
      {"--idle=abc", "qcar: --idle takes a number of seconds, 0 to 999999"},
      {"--idle=-5", "qcar: --idle takes a number of seconds, 0 to 999999"},
      {"--idle=1000000", "qcar: --idle takes a number of seconds, 0 to 999999"},
      {"--config", "qcar: --config takes a file name"},
      {"--config=", "qcar: --config takes a file name"},
      {"--caller", "qcar: --caller takes a name (--caller=NAME)"},
      {"--message", "qcar: --message takes a file name"},
      {"--message=", "qcar: --message takes a file name"},
      {"--door=yes", "qcar: --door takes no value"},
      {"--help=me", "qcar: --help takes no value"},
      {"--version=", "qcar: --version takes no value"},
  };
  for (const auto& c : cases) {
    // The good --door in front shows that a complaint is found past the first argument and is not
    // lost to what was accepted before it.
    EXPECT_EQ(parseOptions({"--door", c.argument, "/MENU"}).complaint, c.complaint) << c.argument;
    // After the first switch nothing is an option.
    EXPECT_EQ(parseOptions({"/MENU", c.argument}).complaint, "") << c.argument;
  }
  // The largest value accepted: the limit is six digits, checked before any arithmetic, so 1000000
  // is refused by its length and the sum cannot overflow an int.
  EXPECT_EQ(parseOptions({"--idle=999999"}).options.idleSeconds, 999999);
}

}  // namespace
}  // namespace qcar
