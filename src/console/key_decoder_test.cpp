// Tests of the key decoder: terminal sequences, plain bytes, UTF-8 and the lone Esc.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace qcar {
namespace {

using Keys = std::vector<std::string>;

std::string ext(Scan scan) { return extendedKey(scan); }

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
  Scan scan;
};

const SequenceCase kSequences[] = {
    // xterm, normal cursor keys
    {"\x1b[A", Scan::Up}, {"\x1b[B", Scan::Down}, {"\x1b[C", Scan::Right}, {"\x1b[D", Scan::Left},
    {"\x1b[H", Scan::Home}, {"\x1b[F", Scan::End},
    // xterm, application cursor keys and F1-F4
    {"\x1bOA", Scan::Up}, {"\x1bOB", Scan::Down}, {"\x1bOC", Scan::Right}, {"\x1bOD", Scan::Left},
    {"\x1bOH", Scan::Home}, {"\x1bOF", Scan::End},
    {"\x1bOP", Scan::F1}, {"\x1bOQ", Scan::F2}, {"\x1bOR", Scan::F3}, {"\x1bOS", Scan::F4},
    // VT220 editing keys
    {"\x1b[1~", Scan::Home}, {"\x1b[2~", Scan::Ins}, {"\x1b[3~", Scan::Del}, {"\x1b[4~", Scan::End},
    {"\x1b[5~", Scan::PgUp}, {"\x1b[6~", Scan::PgDn}, {"\x1b[7~", Scan::Home},
    {"\x1b[8~", Scan::End},
    // function keys
    {"\x1b[11~", Scan::F1}, {"\x1b[12~", Scan::F2}, {"\x1b[13~", Scan::F3}, {"\x1b[14~", Scan::F4},
    {"\x1b[15~", Scan::F5},
    {"\x1b[17~", Scan::F6}, {"\x1b[18~", Scan::F7}, {"\x1b[19~", Scan::F8}, {"\x1b[20~", Scan::F9},
    {"\x1b[21~", Scan::F10},
    {"\x1b[23~", Scan::F11}, {"\x1b[24~", Scan::F12},
    // Linux console F1-F5, SyncTERM F5
    {"\x1b[[A", Scan::F1}, {"\x1b[[E", Scan::F5}, {"\x1bOt", Scan::F5},
    // BBS terminals
    {"\x1b[K", Scan::End}, {"\x1b[V", Scan::PgUp}, {"\x1b[U", Scan::PgDn}, {"\x1b[@", Scan::Ins},
    // held modifiers give the plain key
    {"\x1b[1;5A", Scan::Up}, {"\x1b[1;2D", Scan::Left}, {"\x1b[1;3H", Scan::Home},
    {"\x1b[5;5~", Scan::PgUp},
    {"\x1b[3;2~", Scan::Del}, {"\x1b[1;2P", Scan::F1}, {"\x1b[24;6~", Scan::F12},
    {"\x1bO5A", Scan::Up},
    // rxvt
    {"\x1b[a", Scan::Up}, {"\x1bOd", Scan::Left}, {"\x1b[2^", Scan::Ins}, {"\x1b[3$", Scan::Del},
    // Shift-Tab
    {"\x1b[Z", Scan::ShiftTab},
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
  EXPECT_EQ(feed("\x1b\x1b[A"), (Keys{"\x1b", ext(Scan::Up)}));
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
