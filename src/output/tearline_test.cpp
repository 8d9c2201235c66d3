// The tearline is known again for every edition, and only for the editions there are.
#include "output/tearline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings.h"

namespace qcar {
namespace {

TEST(Tearline, EveryEditionASwitchSetsIsKnownPlainAndCentred) {
  std::vector<std::string> editions = editionSuffixes();
  ASSERT_GE(editions.size(), 10u);
  editions.push_back("");
  for (const std::string& suffix : editions) {
    std::string text = tearlineText(suffix);
    EXPECT_TRUE(isOurTearline(text)) << text;
    EXPECT_TRUE(isOurTearline(std::string(27, ' ') + text + std::string(kCentredTearlineEnd)))
        << text;
  }
}

TEST(Tearline, AnEditionOfAnyLengthIsKnownByItsName) {
  // The check goes by the editions there are, not by how long they happen to be.
  const std::vector<std::string> editions = {"/QBBS", "/SYNCHRONET"};
  EXPECT_TRUE(isOurTearline("--- QCAR/SYNCHRONET v1.6 [R]", editions));
  EXPECT_TRUE(isOurTearline("   --- QCAR/SYNCHRONET v1.6 [R] ---", editions));
  EXPECT_TRUE(isOurTearline("-+- QCAR/SYNCHRONET v1.6 [R]", editions));  // as a post stores it
  const char* others[] = {
      "--- QCAR/SYNCHRONE v1.6 [R]",  // no such edition
      "--- QCAR/WC! v1.6 [R]",        // not one of these
      "--- QCAR is fine v1.6 [R]",    // text, not an edition
      "> --- QCAR v1.6 [R]",          // quoted
      "--- QCAR v1.6 [R] and more",   // text after it
      "--- QCAR v1.6 [R",             // cut short
      "-+-QCAR v1.6 [R]",             // no blank
      "+-- QCAR v1.6 [R]",
      "--- QCAR",
  };
  for (const char* line : others) EXPECT_FALSE(isOurTearline(line, editions)) << line;
}

}  // namespace
}  // namespace qcar
