// Tests of letter case: folded for every letter in either charset, and as DOS knew it.
#include "text/letter_case.h"

#include <gtest/gtest.h>

#include <string>

namespace qcar {
namespace {

TEST(LetterCase, FoldedTextMatchesWhateverTheCaseAndTheCharset) {
  struct Row {
    std::string a;
    std::string b;
  };
  // Each pair folds to one text; the first of each is in its own charset by the line rule.
  const Row same[] = {
      {"CAFÉ", "café"},
      {"CAF\x90", "café"},           // CP437 É
      {"caf\x82", "CAFÉ"},           // CP437 é
      {"cafe\u0301", "CAFÉ"},        // a combining accent
      {"ÀÉÎÕÜ ÇÑ", "àéîõü çñ"},
      {"ΣΟΦΊΑ", "σοφία"},
      {"ПРИВЕТ", "привет"},
      {"MiXeD ascii", "mixed ASCII"},
      {"\x8e\x99\x9a", "äöü"},       // CP437 Ä Ö Ü
  };
  for (const Row& r : same) EXPECT_EQ(foldedText(r.a), foldedText(r.b)) << r.a << " / " << r.b;
  EXPECT_EQ(foldedText("Plain TEXT"), "plain text");
  EXPECT_NE(foldedText("café"), foldedText("cafe"));
  EXPECT_EQ(foldedText("CAF\xc3\xa9", Charset::Cp437), "caf├⌐");
}

TEST(LetterCase, DosUpperCasingStaysAToZ) {
  EXPECT_EQ(upperCased("abc \x82 é @fn@"), "ABC \x82 é @FN@");
  EXPECT_EQ(foldedCase(U'É'), U'é');
  EXPECT_EQ(foldedCase(U'ß'), U'ß');
  EXPECT_EQ(foldedCase(U'7'), U'7');
}

}  // namespace
}  // namespace qcar
