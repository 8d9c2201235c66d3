// Tests of the key decoder: the sequences of both terminal families, plain bytes, UTF-8 letters,
// control strings and the lone Esc, whole and split by the pauses of a slow link.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "support/key_sequences.h"

namespace qcar {
namespace {

using testing::kKeySequences;
using testing::KeySequence;
using testing::kNoKeySequences;
using Keys = std::vector<std::string>;

std::string ext(Scan scan) { return extendedKey(scan); }

// The bytes as they come over a link: each piece with the moment it arrives, in milliseconds.
using Arrivals = std::vector<std::pair<std::int64_t, std::string>>;

// What the pieces give once the input has ended, the decoder woken at every deadline on the
// way as the terminal's wait would wake it.
Keys decode(const Arrivals& arrivals, Charset charset = Charset::Utf8) {
  KeyDecoder decoder(charset);
  Keys keys;
  for (const auto& [at, bytes] : arrivals) {
    std::int64_t deadline = decoder.deadline();
    if (deadline >= 0 && deadline <= at) decoder.expire(deadline, keys);
    decoder.feed(bytes, at, keys);
  }
  decoder.finish(keys);
  return keys;
}

// What one feed at time 0 gives, without any timeout passing or the input ending.
Keys feed(std::string_view bytes, Charset charset = Charset::Utf8) {
  KeyDecoder decoder(charset);
  Keys keys;
  decoder.feed(bytes, 0, keys);
  return keys;
}

// What the bytes give in one piece once the input has ended.
Keys feedAndFinish(std::string_view bytes, Charset charset = Charset::Utf8) {
  return decode({{0, std::string(bytes)}}, charset);
}

// The pauses of a slow link between two bytes of one key, all shorter than the Esc timeout.
constexpr std::int64_t kGaps[] = {0, 60, 300, 900};

// The bytes cut after the given places, the pieces gap apart.
Arrivals split(std::string_view bytes, const std::vector<std::size_t>& cuts, std::int64_t gap) {
  Arrivals out;
  std::size_t from = 0;
  std::int64_t at = 0;
  for (std::size_t cut : cuts) {
    out.push_back({at, std::string(bytes.substr(from, cut - from))});
    from = cut;
    at += gap;
  }
  out.push_back({at, std::string(bytes.substr(from))});
  return out;
}

// Checks that the bytes give these keys whole, cut once at every place, and cut between every
// two bytes, with each pause of a slow link; and that no key comes before its last byte.
void expectSplitsGive(std::string_view bytes, const Keys& keys, Charset charset) {
  std::vector<std::size_t> everyByte;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) everyByte.push_back(cut);
  for (std::int64_t gap : kGaps) {
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", " + std::to_string(gap) + " ms");
      EXPECT_EQ(decode(split(bytes, {cut}, gap), charset), keys);
    }
    SCOPED_TRACE("byte by byte, " + std::to_string(gap) + " ms");
    EXPECT_EQ(decode(split(bytes, everyByte, gap), charset), keys);
    // Before the last byte only keys whose bytes are all there have come: a key that came
    // early, or one that is no key of the bytes, would be a leak.
    KeyDecoder decoder(charset);
    Keys early;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      decoder.expire(static_cast<std::int64_t>(i) * gap, early);
      decoder.feed(bytes.substr(i, 1), static_cast<std::int64_t>(i) * gap, early);
    }
    EXPECT_LT(early.size(), keys.size());
    EXPECT_TRUE(std::equal(early.begin(), early.end(), keys.begin()));
  }
}

TEST(KeyDecoder, EachTerminalSequenceIsItsExtendedKey) {
  for (const KeySequence& c : kKeySequences) {
    SCOPED_TRACE(std::string(c.bytes.substr(1)));
    // A whole sequence needs no timeout, and what follows it is a key of its own.
    EXPECT_EQ(feed(c.bytes), Keys{ext(c.scan)});
    EXPECT_EQ(feed(std::string(c.bytes) + "x"), (Keys{ext(c.scan), "x"}));
    EXPECT_EQ(feed(c.bytes, Charset::Cp437), Keys{ext(c.scan)});
  }
  // And every extended key has a sequence.
  for (Scan scan : kScanCodes) {
    bool found = false;
    for (const KeySequence& c : kKeySequences) found = found || c.scan == scan;
    EXPECT_TRUE(found) << static_cast<int>(scan);
  }
}

TEST(KeyDecoder, SequencesSplitByASlowLinkAreStillTheirKeys) {
  for (const KeySequence& c : kKeySequences) {
    SCOPED_TRACE(std::string(c.bytes.substr(1)));
    expectSplitsGive(c.bytes, {ext(c.scan)}, Charset::Utf8);
    expectSplitsGive(std::string(c.bytes) + "q", {ext(c.scan), "q"}, Charset::Cp437);
  }
}

// The keys the pauses of a real link turned into commands: Up opened the "A" question of the
// lister, F2 quit it, F3 wrote a random tag, and a letter in "/INPUT" became two "?".
TEST(KeyDecoder, KeysThatASlowLinkSplitAreNotCommands) {
  struct Case {
    Arrivals arrivals;
    Keys keys;
  };
  const Case cases[] = {
      {{{0, "\x1b"}, {60, "[A"}}, {ext(Scan::Up)}},
      {{{0, "\x1b"}, {80, "[A"}}, {ext(Scan::Up)}},
      {{{0, "\x1b["}, {70, "A"}}, {ext(Scan::Up)}},
      {{{0, "\x1bO"}, {300, "Q"}}, {ext(Scan::F2)}},
      {{{0, "\x1b"}, {300, "OQ"}}, {ext(Scan::F2)}},
      {{{0, "\x1bO"}, {300, "R"}}, {ext(Scan::F3)}},
      {{{0, "\x1b"}, {300, "O"}, {600, "R"}}, {ext(Scan::F3)}},
      // Once ESC [ has come, no pause ends the sequence.
      {{{0, "\x1b[1"}, {5000, ";5"}, {60000, "A"}}, {ext(Scan::Up)}},
      {{{0, "caf\xc3"}, {300, "\xa9!\r"}}, {"c", "a", "f", "\xc3\xa9", "!", "\r"}},
      {{{0, "\xc3"}, {900, "\xa9"}}, {"\xc3\xa9"}},
      {{{0, "\xe2"}, {2000, "\x96"}, {9000, "\x91"}}, {"\xe2\x96\x91"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arrivals));
    EXPECT_EQ(decode(c.arrivals), c.keys);
  }
}

TEST(KeyDecoder, UnknownOrMalformedSequencesAreDroppedWhole) {
  for (std::string_view seq : kNoKeySequences) {
    SCOPED_TRACE(std::string(seq.substr(1)));
    EXPECT_EQ(feed(std::string(seq) + "x"), Keys{"x"});
    expectSplitsGive(std::string(seq) + "x", {"x"}, Charset::Utf8);
  }
  // Garbage longer than any key is dropped to its end, not cut off and let in as digits.
  EXPECT_EQ(feed("\x1b[" + std::string(100, '1') + "~x"), Keys{"x"});
  EXPECT_EQ(feed("\x1b[1;" + std::string(40, '5') + "Ax"), Keys{"x"});
  // A sequence still open at the end of input is dropped too.
  EXPECT_EQ(feedAndFinish("\x1b[1;5"), Keys{});
  EXPECT_EQ(feedAndFinish("\x1bO"), Keys{});
}

TEST(KeyDecoder, AByteThatCannotBelongEndsASequenceAndIsAKeyOfItsOwn) {
  const std::pair<std::string_view, Keys> cases[] = {
      {"\x1b[1\r", {"\r"}},
      {"\x1bO\x7f", {"\b"}},
      {"\x1b[1;\x1b[B", {ext(Scan::Down)}},   // a new Esc starts afresh
      {"\x1b[2\xc3\xa9", {"\xc3\xa9"}},          // so does a letter
      // ESC ESC: the first is the Esc key, the second may start a sequence.
      {"\x1b\x1b[A", {"\x1b", ext(Scan::Up)}},
      {"\x1b\x1b", {"\x1b", "\x1b"}},
      {"\x1b\r", {"\x1b", "\r"}},
      {"\x1b\x7f", {"\x1b", "\b"}},            // Alt-Backspace
      {"\x1b\xc3\xa9", {"\x1b", "\xc3\xa9"}},
  };
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(feedAndFinish(bytes), keys);
  }
  EXPECT_EQ(feedAndFinish("\x1b[2\x82", Charset::Cp437), Keys{"\x82"});
  // An Esc waits for no letter to be whole: the Esc key is settled when the letter begins.
  KeyDecoder decoder(Charset::Utf8);
  Keys keys;
  decoder.feed("\x1b\xc3", 0, keys);
  EXPECT_EQ(keys, Keys{"\x1b"});
  EXPECT_EQ(decoder.deadline(), -1);
}

// Terminal replies that a BBS or a terminal sent unasked: the "r" of the second was taken for
// "R" (a random tag written, the program ended) when strings were cut after two bytes.
TEST(KeyDecoder, ControlStringsAreDroppedWholeSplitOrNot) {
  const std::string_view strings[] = {
      "\x1b]11;rgb:0000/0000/0000\x1b\\",       // OSC: the background colour, ended by ST
      "\x1b]11;rgb:ffff/ffff/ffff\a",           // ended by BEL
      "\x1bP1$r0;1m\x1b\\",                     // DCS: a request for the SGR, answered
      "\x1bP>|xterm(390)\x1b\\",                // DCS: the terminal's name and version
      "\x1bP!|00000000\x1b\\",                  // DCS: the terminal's unit id
      "\x1b_Gi=1;OK\x1b\\", "\x1b_apc Q\x1b\\",   // APC: a graphics protocol's answer
      "\x1b]2;Caf\xc3\xa9 \xc5\x9c\a",          // a title with letters; 0x9C inside one is no ST
      "\x1bP0\x1b\x1b\\",                       // an Esc before ST's is part of the string
      "\x1b]0;\x1bx\x1b\\",                     // and so are ESC x and what follows it
      // the C1 forms, as a UTF-8 terminal sends them
      "\xc2\x9d" "0;t\xc2\x9c", "\xc2\x90q\xc2\x9c", "\xc2\x98s\xc2\x9c", "\xc2\x9ep\a",
      "\xc2\x9f_\x1b\\", "\x1b]0;\xc5\x9c\xc2\x9c",
  };
  for (std::string_view s : strings) {
    SCOPED_TRACE(::testing::PrintToString(std::string(s)));
    EXPECT_EQ(feed(std::string(s) + "x"), Keys{"x"});
    expectSplitsGive(std::string(s) + "x", {"x"}, Charset::Utf8);
    if (static_cast<unsigned char>(s[0]) < 0x80 && s.find("\xc2\x9c") == std::string::npos)
      expectSplitsGive(std::string(s) + "x", {"x"}, Charset::Cp437);
  }
  // A key's sequence after an Esc in a string ends the string; an Esc with a control key after
  // it was part of the string.
  EXPECT_EQ(feed("\x1b]0;title\x1b[Ax"), (Keys{ext(Scan::Up), "x"}));
  EXPECT_EQ(feed("\x1b]0;title\x1b\rx"), (Keys{"\r", "x"}));
  // In CP437 the 8-bit forms are characters; in UTF-8 the raw bytes are no letters.
  EXPECT_EQ(feed("\x9d" "0;t\x9cx", Charset::Cp437), (Keys{"\x9d", "0", ";", "t", "\x9c", "x"}));
  EXPECT_EQ(feed("\x1bP1\x9cq\x1b\\x", Charset::Cp437), Keys{"x"});
  EXPECT_EQ(feed("\x9d" "0;t\x9cx"), (Keys{"?", "0", ";", "t", "?", "x"}));
  // A lone ST, and CSI and SS3 as C1 characters.
  EXPECT_EQ(feed("\xc2\x9c" "a\xc2\x9b" "A\xc2\x8fQ"), (Keys{"a", ext(Scan::Up), ext(Scan::F2)}));
  // A string never ended is dropped at the end of input.
  EXPECT_EQ(feedAndFinish("\x1b]11;rgb:00"), Keys{});
}

// A string that no terminal sent, begun by a caller's Esc and ], or a reply cut off, ends at a
// line end (the Enter counts) or a second with no byte, and is dropped up to there whatever its
// length: none of it is ever typed.
TEST(KeyDecoder, AControlStringAlsoEndsAtALineEndOrASecondOfQuiet) {
  const std::int64_t quiet = KeyDecoder::kStringTimeoutMs;
  const std::string longBody(600, 'x');
  struct Case {
    Arrivals arrivals;
    Keys keys;
  };
  const Case cases[] = {
      {{{0, "\x1b]hello\rq"}}, {"\r", "q"}},
      {{{0, "\x1b_typed\nq"}}, {"\r", "q"}},
      {{{0, "\x1bP1;2\r\nq"}}, {"\r", "q"}},            // CR LF, one Enter
      {{{0, "\xc2\x9d" "0;t\rq"}}, {"\r", "q"}},         // its C1 form too
      {{{0, "\x1b]hi\x1b\rq"}}, {"\r", "q"}},           // an Esc in it changes nothing
      // A second with no byte ends it; the string's bytes keep it going, however slow.
      {{{0, "\x1b]abc"}, {quiet, "q"}}, {"q"}},
      {{{0, "\x1b]abc"}, {quiet - 1, "def"}, {2 * quiet - 2, "q"}}, {}},
      {{{0, "\x1b]11;rgb:00"}, {900, "00/"}, {1800, "0000\x1b"}, {2700, "\\q"}}, {"q"}},
      {{{0, "\x1b]0;caf\xc3"}, {quiet + 1, "\xa9q"}}, {"?", "q"}},  // half a letter goes too
      // Past any length a reply has, still dropped to its end: none of it leaks.
      {{{0, "\x1b]11;" + longBody + "\a there"}}, {" ", "t", "h", "e", "r", "e"}},
      {{{0, "\x1bP1" + longBody}, {500, longBody + "\rq"}}, {"\r", "q"}},
      {{{0, "\x1b_" + longBody}, {quiet + 500, "q"}}, {"q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arrivals));
    EXPECT_EQ(decode(c.arrivals), c.keys);
    // In CP437 the same, but for the C1 form (two characters there) and the letter's "?".
    bool utf8Only = c.arrivals[0].second[0] != '\x1b' || (!c.keys.empty() && c.keys[0] == "?");
    if (!utf8Only) {
      EXPECT_EQ(decode(c.arrivals, Charset::Cp437), c.keys);
    }
  }
  // The clock wakes the reader when the quiet is over, not before.
  KeyDecoder decoder(Charset::Cp437);
  Keys keys;
  decoder.feed("\x1b]11;", 100, keys);
  decoder.feed("rgb", 700, keys);
  EXPECT_EQ(decoder.deadline(), 700 + quiet);
  decoder.expire(700 + quiet - 1, keys);
  decoder.feed("q", 700 + quiet - 1, keys);
  EXPECT_EQ(keys, Keys{});
  decoder.expire(700 + 2 * quiet, keys);
  EXPECT_EQ(decoder.deadline(), -1);
  decoder.feed("q", 700 + 2 * quiet, keys);
  EXPECT_EQ(keys, Keys{"q"});
}

// Esc pressed by reflex costs nothing: the key after it counts, whatever the pause. Only the
// bytes that begin a key's sequence or a terminal's reply are taken as one.
TEST(KeyDecoder, EscThenAKeyThatStartsNoSequenceIsTheEscKeyThenThatKey) {
  const std::int64_t late = KeyDecoder::kEscapeTimeoutMs - 1;
  const std::string esc = "\x1b";
  struct Case {
    Arrivals arrivals;
    Keys keys;
  };
  const Case cases[] = {
      {{{0, "\x1bq"}}, {esc, "q"}},
      {{{0, "\x1b"}, {late, "Q"}}, {esc, "Q"}},
      {{{0, "t\x1b" "3\r"}}, {"t", esc, "3", "\r"}},
      {{{0, "\x1bZebra"}}, {esc, "Z", "e", "b", "r", "a"}},
      {{{0, "A\x1b"}, {300, "Bcd"}}, {"A", esc, "B", "c", "d"}},
      {{{0, "\x1b "}}, {esc, " "}},
      {{{0, "\x1b\\"}}, {esc, "\\"}},
      {{{0, "\x1b~"}}, {esc, "~"}},
      // SOS and PM are no terminal's replies: X and ^ are keys.
      {{{0, "\x1bXmas"}}, {esc, "X", "m", "a", "s"}},
      {{{0, "\x1b^"}}, {esc, "^"}},
      // P begins a DCS reply only with a parameter after it; a letter, an Enter, a pause or the
      // end of the input makes it a key.
      {{{0, "Hi\x1bPeace\r"}}, {"H", "i", esc, "P", "e", "a", "c", "e", "\r"}},
      {{{0, "\x1bP\r"}}, {esc, "P", "\r"}},
      {{{0, "\x1bP"}, {late, "s"}}, {esc, "P", "s"}},
      {{{0, "\x1bP"}, {KeyDecoder::kEscapeTimeoutMs, "2"}}, {esc, "P", "2"}},
      {{{0, "\x1bP"}}, {esc, "P"}},
      {{{0, "\x1bP\x1b[A"}}, {esc, "P", ext(Scan::Up)}},
      {{{0, "\x1bP\xc3\xa9"}}, {esc, "P", "\xc3\xa9"}},
      // What a caller's Esc costs before [, O, ], _ or P and a digit: that key and the keys of
      // the sequence or string it begins, up to a final byte, a line end or a second of quiet.
      {{{0, "\x1b[q"}}, {}},
      {{{0, "\x1bOh!"}}, {"!"}},
      {{{0, "\x1b[12\r"}}, {"\r"}},
      {{{0, "\x1b]hello"}, {KeyDecoder::kStringTimeoutMs + 200, "q"}}, {"q"}},
      {{{0, "\x1bP2day\r"}}, {"\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arrivals));
    EXPECT_EQ(decode(c.arrivals), c.keys);
    if (c.arrivals.back().second.find('\xc3') == std::string::npos) {
      EXPECT_EQ(decode(c.arrivals, Charset::Cp437), c.keys);
    }
  }
  // The Esc key comes as soon as the key after it does: nothing waits on the clock.
  KeyDecoder decoder(Charset::Utf8);
  Keys keys;
  decoder.feed("\x1bq", 0, keys);
  EXPECT_EQ(keys, (Keys{esc, "q"}));
  EXPECT_EQ(decoder.deadline(), -1);
  // ESC P waits, as a lone Esc does, and then is the two keys.
  decoder.feed("\x1bP", 10, keys);
  EXPECT_EQ(decoder.deadline(), 10 + KeyDecoder::kEscapeTimeoutMs);
  decoder.expire(10 + KeyDecoder::kEscapeTimeoutMs, keys);
  EXPECT_EQ(keys, (Keys{esc, "q", esc, "P"}));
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
      {"\r\x1b[A\n", {"\r", ext(Scan::Up), "\r"}},
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\t\x01\x1a\a", {"\t", "\x01", "\x1a", "\a"}},  // left for the line editor to ignore
      {{"\0", 1}, {{"\0", 1}}},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(feed(c.bytes), c.keys);
    EXPECT_EQ(feed(c.bytes, Charset::Cp437), c.keys);
  }
  // A letter between a CR and an LF: two Enters.
  EXPECT_EQ(feed("\r\xc3\xa9\n"), (Keys{"\r", "\xc3\xa9", "\r"}));
  EXPECT_EQ(feed("\r\x82\n", Charset::Cp437), (Keys{"\r", "\x82", "\r"}));
}

TEST(KeyDecoder, CrLfSplitAcrossFeedsIsOneEnter) {
  EXPECT_EQ(decode({{0, "\r"}, {1000, "\n"}}), Keys{"\r"});
}

// A letter is one key of its own UTF-8 bytes, whatever it is: the line it goes into decides how
// it is stored. Only C1 controls, which no key is, become "?".
TEST(KeyDecoder, Utf8LettersAreTheirOwnBytes) {
  const BytesCase cases[] = {
      {"\xc3\xa9", {"\xc3\xa9"}},              // é
      {"\xe2\x96\x91", {"\xe2\x96\x91"}},      // ░
      {"\xc2\xa0", {"\xc2\xa0"}},              // no-break space
      {"\xe2\x82\xac", {"\xe2\x82\xac"}},      // €, which CP437 lacks
      {"\xf0\x9f\x98\x80", {"\xf0\x9f\x98\x80"}},  // an emoji
      {"\xe2\x99\xaa", {"\xe2\x99\xaa"}},      // ♪, never Enter
      {"\xe2\x8c\x82", {"\xe2\x8c\x82"}},      // ⌂, never Backspace
      {"\xc2\x85", {"?"}},                     // a C1 control that is no key
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(feed(c.bytes), c.keys);
    // Letters of 2, 3 and 4 bytes, however far apart their bytes come.
    expectSplitsGive(c.bytes, c.keys, Charset::Utf8);
  }
}

// A byte that is no part of a letter is "?", one for each; a letter cut short is one "?", and
// the byte that cut it is read afresh. At the end of the input, half a letter was typed: "?".
TEST(KeyDecoder, InvalidUtf8IsAQuestionMarkForEachByteThatIsNoLetter) {
  const BytesCase cases[] = {
      {"\xa9", {"?"}},                     // a lone continuation byte
      {"\x9b" "A", {"?", "A"}},            // even one that is a C1 control in Latin-1
      {"\xc3" "A", {"?", "A"}},            // a cut letter; the byte after it is kept
      {"\xe2\x96" "\r", {"?", "\r"}},
      {"\xc3\x1b[A", {"?", ext(Scan::Up)}},
      {"\xc0\xaf", {"?", "?"}},            // an overlong form of "/"
      {"\xe0\x80\xaf", {"?", "?", "?"}},   // another
      {"\xed\xa0\x80", {"?", "?", "?"}},   // a surrogate
      {"\xf4\x90\x80\x80", {"?", "?", "?", "?"}},  // past U+10FFFF
      {"\xff\xfe", {"?", "?"}},
      {"\xc3", {"?"}},                     // half a letter at the end
      {"ab\xf0\x9f\x98", {"a", "b", "?"}},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(feedAndFinish(c.bytes), c.keys);
  }
  // Half a letter waits for the rest without a clock.
  KeyDecoder decoder(Charset::Utf8);
  Keys keys;
  decoder.feed("\xe2\x96", 0, keys);
  EXPECT_EQ(decoder.deadline(), -1);
  EXPECT_EQ(keys, Keys{});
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
  // A second.
  EXPECT_EQ(KeyDecoder::kEscapeTimeoutMs, 1000);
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
