// Taglines, typed lines, names and messages in CP437 and UTF-8: what the screen shows, and the
// one charset the block is written in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board/caller_name.h"
#include "output/message_tag.h"
#include "program/program_harness.h"
#include "system/run_state.h"
#include "text/charset.h"
#include "text/utf8.h"

namespace qcar::testing {
namespace {

// Whether the bytes are well-formed UTF-8, as a reader that labels the message UTF-8 needs.
bool validUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    Utf8Char c = utf8At(bytes, i);
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

// The tag line of THETAG.TXT with the default settings, up to the tearline, without its end.
std::string tagLineOf(const std::string& block) {
  std::size_t start = block.find("\r\n") + 2;
  return block.substr(start, block.find("\r\n--- ", start) - start);
}

class CharsetRun : public ProgramTest {
 protected:
  void runIn(Charset terminal, std::optional<Charset> asked, const std::string& tail = "",
             const std::vector<std::string>& keys = {}) {
    runState.terminalCharset = terminal;
    runState.tagCharset = asked;
    run(tail, keys);
  }
  // A row's characters as UTF-8, without its trailing blanks.
  std::string rowCharactersTrimmed(int r) const {
    std::string text = screen().rowCharacters(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

// Each line of a tagline file, in its own charset, through every transform and the writer.
TEST_F(CharsetRun, TheBlockIsInOneCharsetWhateverTheLine) {
  constexpr auto kCp437 = Charset::Cp437;
  constexpr auto kUtf8 = Charset::Utf8;
  const struct {
    const char* what;
    std::string line;
    Charset terminal;
    std::optional<Charset> asked;
    std::string written;  // the tag line, after the prefix
  } cases[] = {
      {"CP437 in a BBS run keeps its bytes", "caf\x82 \xab \x01", kCp437, {}, "caf\x82 \xab \x01"},
      {"CP437 in a modern run keeps its bytes", "caf\x82 \xab", kUtf8, {}, "caf\x82 \xab"},
      {"CP437 asked in UTF-8 becomes its glyphs", "caf\x82 \xab \x01", kUtf8, kUtf8,
       "café ½ ☺"},
      {"UTF-8 in a modern run keeps its bytes", "café — “ok” 日本", kUtf8, {}, "café — “ok” 日本"},
      {"UTF-8 in a BBS run becomes CP437", "café — “ok”… ½", kCp437, {}, "caf\x82 - \"ok\"... \xab"},
      {"UTF-8 asked in CP437", "Grüße 😀", kUtf8, kCp437, "Gr\x81\xe1" "e ?"},
      {"reversed by character", "B@ café olé", kUtf8, {}, "élo éfac"},
      {"reversed by byte in CP437", "B@ caf\x82 ol\x82", kCp437, {}, "\x82lo \x82" "fac"},
      {"reversed, then converted", "B@ café (olé)?", kCp437, {}, "\xa8(\x82lo) \x82" "fac"},
      {"a mark stays on its letter", "B@ cafe\u0301?", kUtf8, {}, "¿e\u0301fac"},
      {"a UTF-8 reversal mirrors", "B@ (¿qué?)", kUtf8, {}, "(¿éuq¿)"},
      {"the line break's indent is the prefix's columns", "日本@R@語", kUtf8, {},
       "日本\r\n    語"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("TAGLINES", c.line + "\r\n");
    runIn(c.terminal, c.asked);
    std::string block = readFile("THETAG.TXT");
    EXPECT_EQ(tagLineOf(block), "... " + c.written);
    // What the preview shows is what was written, as characters.
    Charset written = lineCharset(c.written);
    if (c.written.find('\r') == std::string::npos) {
      EXPECT_EQ(rowCharactersTrimmed(5),
                "... " + encodeText(shownCharacters(c.written, written), Charset::Utf8));
    }
    if (written == Charset::Utf8) {
      EXPECT_TRUE(validUtf8(block));
    }
  }
}

TEST_F(CharsetRun, CentringCountsColumns) {
  writeFile("qcar.cfg", "NO\r\nNO\r\n \r\n`... \r\nTAGLINES\r\n");
  // 8 characters of 2 columns each: 16 columns, 24 bytes.
  writeFile("TAGLINES", "日本語のテキスト\r\n");
  runIn(Charset::Utf8, {});
  std::string block = readFile("THETAG.TXT");
  // (80 - 2 x 4 - 16 - 2) / 2 = 27 blanks before the prefix.
  std::size_t start = block.find("\r\n") + 2;
  EXPECT_EQ(block.substr(start, block.find("\r\n", start) - start),
            std::string(27, ' ') + "... 日本語のテキスト ... ");
  EXPECT_EQ(screen().rowCharacters(5), "... " + std::string(27, ' ') + "... 日本語のテキスト ... " +
                                           std::string(80 - 4 - 27 - 4 - 16 - 5, ' '));
}

TEST_F(CharsetRun, ACentredHeaderCountsColumns) {
  // The accent and 9 characters of 17 bytes: (80 - 10) / 2 = 35 blanks.
  writeFile("qcar.cfg", "`Grüße aus\r\nNO\r\n \r\n... \r\nTAGLINES\r\n");
  writeFile("TAGLINES", "Tschüss\r\n");
  runIn(Charset::Utf8, {});
  EXPECT_EQ(readFile("THETAG.TXT"),
            " \r" + std::string(35, ' ') +
                "Grüße aus\r\n \r\n... Tschüss\r\n--- QCAR v1.6 [R]\r\n\r\n");
}

TEST_F(CharsetRun, AUtf8TaglineShowsItsOwnCharactersInBothProfiles) {
  writeFile("TAGLINES", "Ça va, à bientôt, naïve café\r\n");
  runIn(Charset::Utf8, {});
  EXPECT_EQ(rowCharactersTrimmed(5), "... Ça va, à bientôt, naïve café");
  runIn(Charset::Cp437, {});
  EXPECT_EQ(readFile("THETAG.TXT"),
            defaultTag("\x80" "a va, \x85 bient\x93t, na\x8bve caf\x82"));
  EXPECT_EQ(rowCharactersTrimmed(5), "... Ça va, à bientôt, naïve café");
}

// A wide character takes two cells, and nothing after it on the row moves.
TEST_F(CharsetRun, WideCharactersNeverShiftTheRow) {
  std::string lines;
  lines += "日本語 and 😀 emoji\r\n";
  for (int i = 2; i <= 45; ++i) lines += "Quip " + std::to_string(i) + "\r\n";
  writeFile("TAGLINES", lines);
  runIn(Charset::Utf8, {}, "/MENU", {"q"});
  // "1: " then the line: 3 + 6 + 5 + 2 + 6 columns.
  const ScreenModel& s = screen();
  EXPECT_EQ(s.cell(1, 4).ch, U'日');
  EXPECT_EQ(s.cell(1, 5).ch, kWideRightHalf);
  EXPECT_EQ(s.cell(1, 6).ch, U'本');
  EXPECT_EQ(s.cell(1, 10).ch, U' ');
  EXPECT_EQ(s.cell(1, 11).ch, U'a');
  EXPECT_EQ(s.cell(1, 15).ch, U'😀');
  EXPECT_EQ(s.cell(1, 17).ch, U' ');
  EXPECT_EQ(s.cell(1, 18).ch, U'e');
  EXPECT_EQ(s.rowCharacters(1).substr(0, 27), "1: 日本語 and 😀 emoji");
  // The menu's border still spans columns 1-79.
  EXPECT_EQ(s.cell(21, 1).ch, U'┌');
  EXPECT_EQ(s.cell(21, 79).ch, U'┐');
}

TEST_F(CharsetRun, TheSearchMatchesByCharacterWithCaseFolded) {
  std::string lines;
  for (int i = 1; i <= 25; ++i) lines += "Quip " + std::to_string(i) + "\r\n";
  lines += "A plain line\r\n";
  lines += "Un CAF\x90 noir\r\n";  // CP437 É
  lines += "Un café au lait\r\n";
  writeFile("TAGLINES", lines);
  std::vector<std::string> keys = {"+", "s"};
  for (const std::string& k : typedUtf8("CAFÉ\r")) keys.push_back(k);
  keys.push_back("n");
  keys.push_back("\r");
  keys.push_back("y");
  keys.push_back("\r");
  runIn(Charset::Utf8, {}, "/MENU", keys);
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Un café au lait"));
}

TEST_F(CharsetRun, TypedLinesGoInTheFilesCharset) {
  const struct {
    const char* what;
    std::string file;
    std::string appended;
  } cases[] = {
      {"a file of UTF-8 lines", "Old\r\nna\xc3\xafve\r\n", "Déjà vu"},
      {"a file of CP437 lines", "Old\r\nna\x8bve\r\n", "D\x82j\x85 vu"},
      {"a mixed file is CP437", "na\xc3\xafve\r\nna\x8bve\r\n", "D\x82j\x85 vu"},
      {"an ASCII file takes the terminal's", "Old\r\n", "Déjà vu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("TAGLINES", c.file);
    runIn(Charset::Utf8, {}, "/INPUT", typedUtf8("Déjà vu\r"));
    EXPECT_EQ(readFile("TAGLINES"), c.file + c.appended + "\r\n");
    // The tag is as typed, in UTF-8 on a UTF-8 terminal.
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Déjà vu"));
  }
  // From a CP437 terminal: bytes, into a UTF-8 file as UTF-8.
  writeFile("TAGLINES", "Old\r\nna\xc3\xafve\r\n");
  runIn(Charset::Cp437, {}, "/INPUT", typed("D\x82j\x85 vu\r"));
  EXPECT_EQ(readFile("TAGLINES"), "Old\r\nna\xc3\xafve\r\nDéjà vu\r\n");
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("D\x82j\x85 vu"));
}

// A UTF-8 message stays UTF-8 and a CP437 one CP437, whatever the tagline file holds.
TEST_F(CharsetRun, TheMessageKeepsItsCharset) {
  const std::string utf8Message = "Salut,\r\nÀ bientôt — été.\r\n";
  const std::string cp437Message = "Salut,\r\n\x85 bient\x93t.\r\n";
  const std::string asciiMessage = "Hello,\r\nsee you.\r\n";
  const struct {
    const char* what;
    std::string message;
    std::string line;
    Charset terminal;
    std::string written;
  } cases[] = {
      {"UTF-8 message, CP437 line", utf8Message, "caf\x82 \xab", Charset::Cp437, "café ½"},
      {"UTF-8 message, UTF-8 line", utf8Message, "café ½", Charset::Cp437, "café ½"},
      {"UTF-8 message, ASCII line", utf8Message, "plain", Charset::Cp437, "plain"},
      {"CP437 message, UTF-8 line", cp437Message, "café “½”", Charset::Utf8, "caf\x82 \"\xab\""},
      {"CP437 message, CP437 line", cp437Message, "caf\x82", Charset::Utf8, "caf\x82"},
      {"ASCII message, UTF-8 line, BBS run", asciiMessage, "café", Charset::Cp437, "caf\x82"},
      {"ASCII message, UTF-8 line, modern run", asciiMessage, "café", Charset::Utf8, "café"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("TAGLINES", c.line + "\r\n");
    writeFile("MSGTMP", c.message);
    setMessageFile("MSGTMP");
    runIn(c.terminal, {});
    std::string after = readFile("MSGTMP");
    EXPECT_EQ(after, c.message + defaultTag(c.written));
    EXPECT_EQ(readFile("THETAG.TXT"), defaultTag(c.written));
    if (c.message == utf8Message) {
      EXPECT_TRUE(validUtf8(after));
    }
    if (c.message == cp437Message) {
      EXPECT_FALSE(validUtf8(after));
    }
  }
}

TEST_F(CharsetRun, TheBoardNamesTheMessagesCharset) {
  writeFile("TAGLINES", "caf\x82\r\n");
  writeFile("MSGTMP", "Plain ASCII so far.\r\n");
  setMessageFile("MSGTMP");
  // Synchronet's MSGINF: the name on line 1, the charset on line 8.
  writeFile("MSGINF", "Ann Lee\r\nAll\r\nRe: hi\r\n1\r\nLocal\r\nNO\r\n\r\nUTF-8\r\n");
  runIn(Charset::Cp437, {});
  EXPECT_EQ(readFile("MSGTMP"), "Plain ASCII so far.\r\n" + defaultTag("café"));
  // --tag-charset overrides the board.
  writeFile("MSGTMP", "Plain ASCII so far.\r\n");
  runIn(Charset::Cp437, Charset::Cp437);
  EXPECT_EQ(readFile("MSGTMP"), "Plain ASCII so far.\r\n" + defaultTag("caf\x82"));
}

// Synchronet's line 8 names what the editor is set up for, not what the caller wrote: a caller
// on a CP437 terminal gets the quote in CP437 and types CP437 under an editor set up for UTF-8,
// and a UTF-8 caller's typing reaches an editor set up for CP437 as it was typed. Text beyond
// ASCII in the message outweighs the board's word, so the message still holds one charset.
TEST_F(CharsetRun, TheMessagesOwnTextOutweighsTheBoard) {
  const struct {
    const char* what;
    std::string message;
    const char* board;
    std::string written;
  } cases[] = {
      {"CP437 text, the board says UTF-8", " > Caf\x82 cr\x8ame.\r\nOui.\r\n", "UTF-8",
       "na\x8bve caf\x82"},
      {"UTF-8 text, the board says CP437", "L'été — oui.\r\n", "CP437", "naïve café"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("TAGLINES", "naïve café\r\n");
    writeFile("MSGTMP", c.message);
    setMessageFile("MSGTMP");
    writeFile("MSGINF", std::string("Ann Lee\r\nAll\r\nhi\r\n1\r\nLocal\r\nNO\r\n\r\n") + c.board +
                            "\r\n");
    runIn(Charset::Cp437, {});
    EXPECT_EQ(readFile("MSGTMP"), c.message + defaultTag(c.written));
  }
}

TEST_F(CharsetRun, AUtf8NameStaysValidUtf8InAUtf8Block) {
  writeFile("TAGLINES", "Merci, @FN@ — à bientôt\r\n");
  setCallerName(cleanCallerName("Zoë Brontë"));
  runIn(Charset::Utf8, {});
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Merci, Zoë — à bientôt"));
  writeFile("TAGLINES", "Merci, @FN@\x85\r\n");  // a CP437 line
  runIn(Charset::Utf8, {});
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Merci, Zo\x89\x85"));
  // A CP437 name into a UTF-8 tag.
  setCallerName(cleanCallerName("Zo\x89"));
  writeFile("TAGLINES", "Merci, @FN@ — à bientôt\r\n");
  runIn(Charset::Utf8, {});
  EXPECT_EQ(readFile("THETAG.TXT"), defaultTag("Merci, Zoë — à bientôt"));
}

}  // namespace
}  // namespace qcar::testing
