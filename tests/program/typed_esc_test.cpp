// Esc pressed by reflex, as a caller's terminal sends it: the bytes go through the key decoder
// into a whole run, and the key after the Esc counts wherever the program reads keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "program/program_harness.h"
#include "terminal/key_decoder.h"

namespace qcar::testing {
namespace {

// The keys a terminal's bytes give, each piece arriving a key's gap after the one before (well
// under the Esc timeout, as a typist goes), the input ending after the last.
std::vector<std::string> keysOf(const std::vector<std::string>& pieces, Charset charset) {
  KeyDecoder decoder(charset);
  std::vector<std::string> keys;
  std::int64_t at = 0;
  for (const std::string& piece : pieces) {
    decoder.feed(piece, at, keys);
    at += 150;
  }
  decoder.finish(keys);
  return keys;
}

using TypedEsc = ProgramTest;

TEST_F(TypedEsc, TheKeyAfterAnEscCounts) {
  const struct {
    const char* what;
    std::string tail;
    std::vector<std::string> pieces;
    std::optional<std::string> tagLine;  // nothing: no tag written
    std::string taglinesAfter;           // empty: as before
    std::size_t keysLeft = 0;
  } cases[] = {
      // Had the Q not quit, "t3" and Enter would write a tag.
      {"the lister's Q", "/MENU", {"\x1b", "q", "t3\r"}, std::nullopt, "", 3},
      {"the lister's Q, typed together", "/MENU", {"\x1bQt3\r"}, std::nullopt, "", 3},
      {"a number at the T prompt", "/MENU", {"t", "\x1b", "3", "\r"}, "Tagline 3", ""},
      {"a search text's first character", "/MENU", {"s", "\x1b", "33\r", "y\r"}, "Tagline 33",
       ""},
      {"a letter typed in /INPUT", "/INPUT", {"A", "\x1b", "Bcd\r"}, "ABcd",
       numberedLines(45) + "ABcd\r\n"},
      {"a P typed in /INPUT", "/INPUT", {"Hi", "\x1b", "Peace and quiet\r"},
       "HiPeace and quiet", numberedLines(45) + "HiPeace and quiet\r\n"},
      // ESC ] begins a string, which the Enter ends: what was typed in it is lost, no more.
      {"an Enter after ESC ]", "/INPUT", {"Hi", "\x1b", "]", "there\r"}, "Hi",
       numberedLines(45) + "Hi\r\n"},
  };
  for (Charset charset : {Charset::Cp437, Charset::Utf8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (charset == Charset::Utf8 ? ", UTF-8" : ", CP437"));
      writeFile("TAGLINES", numberedLines(45));
      std::remove("THETAG.TXT");
      EXPECT_EQ(run(c.tail, keysOf(c.pieces, charset)).status, 0);
      EXPECT_EQ(keysLeft(), c.keysLeft);
      if (c.tagLine)
        EXPECT_EQ(readFile("THETAG.TXT"), defaultTag(*c.tagLine));
      else
        EXPECT_FALSE(fileExists("THETAG.TXT"));
      EXPECT_EQ(readFile("TAGLINES"), c.taglinesAfter.empty() ? numberedLines(45) : c.taglinesAfter);
    }
  }
}

}  // namespace
}  // namespace qcar::testing
