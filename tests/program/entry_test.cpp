// "/INPUT": the typed tagline becomes the tag and joins the tagline file.
#include <gtest/gtest.h>

#include <string>

#include "console/palette.h"
#include "program/program_harness.h"
#include "settings/settings.h"

namespace qcar::testing {
namespace {

using EntryRun = ProgramTest;

TEST_F(EntryRun, TheTypedLineIsTheTagAndIsAppended) {
  writeFile("TAGLINES", "Old quip\r\n");
  RunOutcome outcome = run("/input", typed("A new quip\r"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(readFile("TAGLINES"), "Old quip\r\nA new quip\r\n");
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("A new quip"));
}

TEST_F(EntryRun, PromptAndEcho) {
  writeFile("TAGLINES", "Old quip\r\n");
  // With no keys at all the caller is gone at the prompt, which stays on the screen.
  run("/INPUT");
  EXPECT_EQ(row(5), "[Centering Titles.............]");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), "Enter your tagline on the line below (You have 76 characters.)");
  EXPECT_EQ(screen().cell(7, 1).foreground, kEntryAdvice.foreground);
  EXPECT_EQ(cursorRow(), 8);
  EXPECT_EQ(screen().foreground(), kEntryEcho.foreground);
  EXPECT_EQ(readFile("TAGLINES"), "Old quip\r\n");  // nothing typed: nothing appended
  EXPECT_FALSE(fileExists("THETAG.TXT"));
}

TEST_F(EntryRun, ThePromptCountsTheWholePrefix) {
  const struct {
    std::string prefix;
    const char* shown;
  } cases[] = {
      {"... ", "(You have 76 characters.)"},
      {"`... ", "(You have 75 characters.)"},
      {"NO", "(You have 78 characters.)"},
      {std::string(82, '>'), "(You have-2 characters.)"},
  };
  writeFile("TAGLINES", "Old quip\r\n");
  for (const auto& c : cases) {
    writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n" + c.prefix + "\r\nTAGLINES.\r\n");
    run("/INPUT");
    EXPECT_GT(rowHolding(std::string("Enter your tagline on the line below ") + c.shown), 0)
        << c.prefix;
  }
}

TEST_F(EntryRun, WhatIsAppendedAndWhere) {
  const struct {
    std::string before;
    std::string keys;
    std::string after;
    std::string tag;
  } cases[] = {
      {"Old\r\n", "\r", "Old\r\n\r\n", ""},                       // an empty entry
      {"Old", "New\r", "Old\r\nNew\r\n", "New"},                  // a line end goes first
      {"Old\x1a", "New\r", "Old\r\nNew\r\n", "New"},              // the same before an end mark
      {"Old\r\n\x1a", "New\r", "Old\r\nNew\r\n", "New"},          // onto the end mark
      {"Old\r\n", "Half typed", "Old\r\nHalf typed\r\n", "Half typed"},  // the input ended
      {"Old\r\n", "Back@R@ \b\r", "Old\r\nBack@R@\r\n", "Back\r\n    "},
      {"Old\r\n", std::string(90, 'w') + "\r", "Old\r\n" + std::string(90, 'w') + "\r\n",
       std::string(90, 'w')},
  };
  for (const auto& c : cases) {
    writeFile("TAGLINES", c.before);
    run("/INPUT", typed(c.keys));
    EXPECT_EQ(readFile("TAGLINES"), c.after) << c.keys;
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag(c.tag)) << c.keys;
  }
}

TEST_F(EntryRun, MenuWinsOverInput) {
  writeFile("TAGLINES", "Only line\r\n");
  run("/input /menu", typed("T1\r"));
  EXPECT_EQ(readFile("TAGLINES"), "Only line\r\n");
}

}  // namespace
}  // namespace qcar::testing
