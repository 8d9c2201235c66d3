// Tests of the key decoder: terminal sequences, plain bytes, UTF-8 and the lone Esc.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qcar {
namespace {

using Keys = std::vector<std::string>;

std::string ext(unsigned char scan) { return std::string{'\0', static_cast<char>(scan)}; }

// What one feed at time 0 gives, without any timeout passing.
Keys feed(std::string_view bytes, Charset charset = Charset::Utf8) {
  KeyDecoder decoder(charset);
  Keys keys;
  decoder.feed(bytes, 0, keys);
  return keys;
}

// What the bytes give once the input has ended.
Keys feedAndFinish(std::string_view bytes, Charset charset = Charset::Utf8) {
  KeyDecoder decoder(charset);
  Keys keys;
  decoder.feed(bytes, 0, keys);
  decoder.finish(keys);
  return keys;
}

struct SequenceCase {
  std::string_view bytes;
  unsigned char scan;
};

constexpr unsigned char kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79,
                        kPgUp = 73, kPgDn = 81, kIns = 82, kDel = 83, kF11 = 133, kF12 = 134;

const SequenceCase kSequences[] = {
    // xterm, normal cursor keys
    {"\x1b[A", kUp}, {"\x1b[B", kDown}, {"\x1b[C", kRight}, {"\x1b[D", kLeft},
    {"\x1b[H", kHome}, {"\x1b[F", kEnd},
    // xterm, application cursor keys and F1-F4
    {"\x1bOA", kUp}, {"\x1bOB", kDown}, {"\x1bOC", kRight}, {"\x1bOD", kLeft},
    {"\x1bOH", kHome}, {"\x1bOF", kEnd},
    {"\x1bOP", 59}, {"\x1bOQ", 60}, {"\x1bOR", 61}, {"\x1bOS", 62},
    // VT220 editing keys
    {"\x1b[1~", kHome}, {"\x1b[2~", kIns}, {"\x1b[3~", kDel}, {"\x1b[4~", kEnd},
    {"\x1b[5~", kPgUp}, {"\x1b[6~", kPgDn}, {"\x1b[7~", kHome}, {"\x1b[8~", kEnd},
    // function keys
    {"\x1b[11~", 59}, {"\x1b[12~", 60}, {"\x1b[13~", 61}, {"\x1b[14~", 62}, {"\x1b[15~", 63},
    {"\x1b[17~", 64}, {"\x1b[18~", 65}, {"\x1b[19~", 66}, {"\x1b[20~", 67}, {"\x1b[21~", 68},
    {"\x1b[23~", kF11}, {"\x1b[24~", kF12},
    // Linux console F1-F5, SyncTERM F5
    {"\x1b[[A", 59}, {"\x1b[[E", 63}, {"\x1bOt", 63},
    // BBS terminals
    {"\x1b[K", kEnd}, {"\x1b[V", kPgUp}, {"\x1b[U", kPgDn}, {"\x1b[@", kIns},
    // held modifiers give the plain key
    {"\x1b[1;5A", kUp}, {"\x1b[1;2D", kLeft}, {"\x1b[1;3H", kHome}, {"\x1b[5;5~", kPgUp},
    {"\x1b[3;2~", kDel}, {"\x1b[1;2P", 59}, {"\x1b[24;6~", kF12}, {"\x1bO5A", kUp},
    // rxvt
    {"\x1b[a", kUp}, {"\x1bOd", kLeft}, {"\x1b[2^", kIns}, {"\x1b[3$", kDel},
    // Shift-Tab
    {"\x1b[Z", 15},
};

TEST(KeyDecoder, EachTerminalSequenceIsItsExtendedKey) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(std::string(c.bytes.substr(1)));
    // A whole sequence needs no timeout, and what follows it is a key of its own.
    EXPECT_EQ(feed(c.bytes), Keys{ext(c.scan)});
    EXPECT_EQ(feed(std::string(c.bytes) + "x"), (Keys{ext(c.scan), "x"}));
    EXPECT_EQ(feed(c.bytes, Charset::Cp437), Keys{ext(c.scan)});
  }
}

TEST(KeyDecoder, SplitSequenceDecodesTheSame) {
  for (const SequenceCase& c : kSequences) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.bytes.substr(1)) + " cut at " + std::to_string(cut));
      KeyDecoder decoder(Charset::Utf8);
      Keys keys;
      decoder.feed(c.bytes.substr(0, cut), 0, keys);
      EXPECT_TRUE(keys.empty());
      decoder.feed(c.bytes.substr(cut), KeyDecoder::kEscapeTimeoutMs - 1, keys);
      EXPECT_EQ(keys, Keys{ext(c.scan)});
    }
    // Byte by byte.
    KeyDecoder decoder(Charset::Utf8);
    Keys keys;
    for (char b : c.bytes) decoder.feed(std::string_view(&b, 1), 0, keys);
    EXPECT_EQ(keys, Keys{ext(c.scan)});
  }
}

TEST(KeyDecoder, UnknownOrMalformedSequencesAreDroppedWhole) {
  const std::string_view unknown[] = {
      "\x1b[99~",        // no such key
      "\x1b[12;40R",     // a cursor position report, not F3
      "\x1b[?1;2c",      // a device attributes report
      "\x1b[200~",       // start of a bracketed paste
      "\x1b[I",          // focus in
      "\x1b[97;5u",      // a key in the kitty protocol
      "\x1b[1:2A",       // sub-parameters
      "\x1bOz",          // unknown SS3
      "\x1bx",           // Alt and x
      "\x1b[[Z",         // beyond the Linux console's F5
  };
  for (std::string_view seq : unknown) {
    SCOPED_TRACE(std::string(seq.substr(1)));
    EXPECT_EQ(feed(std::string(seq) + "x"), Keys{"x"});
  }
  // Garbage longer than any key is dropped to its end, not cut off and let in as digits.
  EXPECT_EQ(feed("\x1b[" + std::string(100, '1') + "~x"), Keys{"x"});
  EXPECT_EQ(feed("\x1b[1;" + std::string(40, '5') + "Ax"), Keys{"x"});
  // A sequence still open at the end of input is dropped too.
  EXPECT_EQ(feedAndFinish("\x1b[1;5"), Keys{});
}

TEST(KeyDecoder, ControlByteInsideASequenceIsAKeyOfItsOwn) {
  EXPECT_EQ(feed("\x1b[1\r"), Keys{"\r"});
  EXPECT_EQ(feed("\x1bO\x7f"), Keys{"\b"});
  // ESC ESC: the first is the Esc key, the second may start a sequence.
  EXPECT_EQ(feed("\x1b\x1b[A"), (Keys{"\x1b", ext(kUp)}));
  EXPECT_EQ(feedAndFinish("\x1b\x1b"), (Keys{"\x1b", "\x1b"}));
  EXPECT_EQ(feed("\x1b\r"), (Keys{"\x1b", "\r"}));
}

struct BytesCase {
  std::string_view bytes;
  Keys keys;
};

TEST(KeyDecoder, PlainBytesAndEditingKeys) {
  const BytesCase cases[] = {
      {"Az 9~", {"A", "z", " ", "9", "~"}},
      {"\r", {"\r"}},
      {"\n", {"\r"}},
      {"\r\n", {"\r"}},                         // telnet's Enter
      {{"\r\0", 2}, {"\r"}},                    // telnet's Enter, the other way
      {"\r\r\n\n", {"\r", "\r", "\r"}},         // only the byte right after a CR is swallowed
      {"a\n\nb", {"a", "\r", "\r", "b"}},       // a blank line in a file
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\t\x01\x1a", {"\t", "\x01", "\x1a"}},   // left for the line editor to ignore
      {{"\0", 1}, {{"\0", 1}}},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(feed(c.bytes), c.keys);
    EXPECT_EQ(feed(c.bytes, Charset::Cp437), c.keys);
  }
}

TEST(KeyDecoder, CrLfSplitAcrossFeedsIsOneEnter) {
  KeyDecoder decoder(Charset::Utf8);
  Keys keys;
  decoder.feed("\r", 0, keys);
  decoder.feed("\n", 1000, keys);
  EXPECT_EQ(keys, Keys{"\r"});
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCp437Byte) {
  const BytesCase cases[] = {
      {"\xc3\xa9", {"\x82"}},              // é is 130
      {"\xe2\x96\x91", {"\xb0"}},          // ░
      {"\xc2\xa0", {"\xff"}},              // no-break space
      {"\xe2\x82\xac", {"?"}},             // € has no CP437 form
      {"\xf0\x9f\x98\x80", {"?"}},         // nor has an emoji
      {"\xe2\x99\xaa", {"?"}},             // ♪ is shown by 13 only: it must not be Enter
      {"\x9b", {"?"}},                     // a lone continuation byte
      {"\xc3" "A", {"?", "A"}},            // a cut sequence; the byte after it is kept
      {"\xc0\xaf", {"?", "?"}},            // an overlong form of "/"
      {"\xed\xa0\x80", {"?", "?", "?"}},   // a surrogate
      {"\xff", {"?"}},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(feed(c.bytes), c.keys);
  }
  // Split across feeds, a character decodes the same; cut off by the end of input it is "?".
  KeyDecoder decoder(Charset::Utf8);
  Keys keys;
  decoder.feed("\xe2\x96", 0, keys);
  decoder.feed("\x91", 1, keys);
  EXPECT_EQ(keys, Keys{"\xb0"});
  EXPECT_EQ(feedAndFinish("\xe2\x96"), Keys{"?"});
}

TEST(KeyDecoder, Cp437BytesAreThemselves) {
  EXPECT_EQ(feed("\x9b", Charset::Cp437), Keys{"\x9b"});
  // 0x9B is no CSI here: the letter after it stays a letter.
  EXPECT_EQ(feed("\x9b" "A", Charset::Cp437), (Keys{"\x9b", "A"}));
  EXPECT_EQ(feed("\x82\xc3\xa9", Charset::Cp437), (Keys{"\x82", "\xc3", "\xa9"}));
}

TEST(KeyDecoder, LoneEscSettlesAfterTheTimeout) {
  KeyDecoder decoder(Charset::Utf8);
  Keys keys;
  EXPECT_EQ(decoder.deadline(), -1);
  decoder.feed("\x1b", 1000, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(decoder.deadline(), 1000 + KeyDecoder::kEscapeTimeoutMs);
  decoder.expire(1000 + KeyDecoder::kEscapeTimeoutMs - 1, keys);
  EXPECT_TRUE(keys.empty());
  decoder.expire(1000 + KeyDecoder::kEscapeTimeoutMs, keys);
  EXPECT_EQ(keys, Keys{"\x1b"});
  EXPECT_EQ(decoder.deadline(), -1);
  // Settled once only.
  decoder.expire(5000, keys);
  EXPECT_EQ(keys, Keys{"\x1b"});
}

TEST(KeyDecoder, KeysAfterTheTimeoutDoNotContinueTheEsc) {
  // Whether or not expire ran in between, "[A" typed late is the Esc key, "[" and "A".
  for (bool expired : {false, true}) {
    SCOPED_TRACE(expired);
    KeyDecoder decoder(Charset::Utf8);
    Keys keys;
    decoder.feed("\x1b", 0, keys);
    if (expired) decoder.expire(KeyDecoder::kEscapeTimeoutMs + 10, keys);
    decoder.feed("[A", KeyDecoder::kEscapeTimeoutMs + 10, keys);
    EXPECT_EQ(keys, (Keys{"\x1b", "[", "A"}));
  }
}

TEST(KeyDecoder, FinishSettlesALoneEsc) {
  EXPECT_EQ(feedAndFinish("\x1b"), Keys{"\x1b"});
  EXPECT_EQ(feedAndFinish("ab\x1b"), (Keys{"a", "b", "\x1b"}));
}

}  // namespace
}  // namespace qcar
