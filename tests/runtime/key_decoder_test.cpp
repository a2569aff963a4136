/*
 * Checks how raw terminal bytes become keys, pastes, focus changes and cursor reports. Most tests
 * are tables that go through one helper, which decodes the input as given and again byte by byte,
 * since a terminal may cut its output anywhere. Bytes that could still be the start of something
 * longer stay pending until more input or a time-out settles them, and time is passed in as a
 * value, so no test sleeps. The later tests drive the decoder directly to check its deadlines, and
 * the last one compares random input under different splits.
 */
#include "runtime/key_decoder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace dovrel::runtime {

// These printers make failed comparisons readable. GoogleTest finds them through the namespace of
// the message types, so they have to stay outside the unnamed namespace below.
void PrintTo(const KeyMsg& k, std::ostream* os) {
  *os << "Key(" << k.key << ", text=" << k.text << (k.alt ? ", alt" : "") << ")";
}
void PrintTo(const PasteMsg& p, std::ostream* os) { *os << "Paste(" << p.text << ")"; }
void PrintTo(const FocusMsg& f, std::ostream* os) { *os << (f.focused ? "FocusIn" : "FocusOut"); }
void PrintTo(const CursorReport& r, std::ostream* os) { *os << "Report(" << r.row << ";" << r.col << ")"; }

namespace {

using Clock = KeyDecoder::Clock;
using Events = std::vector<InputEvent>;

KeyMsg K(std::string key) {
  // The flag is derived from the name, so a table row states it just once: "alt+x" and
  // "ctrl+alt+a" set it, "shift+enter" does not. It must be worked out before the name is moved
  // from.
  bool alt = key.starts_with("alt+") || key.find("+alt+") != std::string::npos;
  return KeyMsg{std::move(key), "", alt};
}
// A key that types something carries the same string as its name and as its text, while the named
// keys built by K have no text.
KeyMsg T(std::string text) { return KeyMsg{text, text, false}; }

// Feeds every chunk at the same instant, then lets the esc time-out pass.
Events Decode(const std::vector<std::string>& chunks) {
  // Built without asking for disambiguated keys, so an esc byte that arrives alone waits for the
  // time-out. Otherwise decoding byte by byte would turn the start of each sequence into an esc
  // key.
  KeyDecoder d;
  Clock::time_point t0{};
  Events out;
  for (const std::string& c : chunks) {
    for (auto& e : d.Feed(c, t0)) out.push_back(e);
  }
  // This settles a lone esc, a cut sequence or a cut character. A paste without its end marker has
  // a longer time-out, so it stays pending and adds nothing to the result.
  for (auto& e : d.Timeout(t0 + KeyDecoder::kEscTimeout)) out.push_back(e);
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  Events want;
  // A character of several code points is one key only when it arrives in one read.
  bool split_changes_keys = false;
};

// Rows marked as changed by splitting are checked just as given. The others must give the same
// events in both passes, which covers a cut at each position inside a sequence, a marker or a
// character.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(Decode(c.chunks), c.want);
  if (c.split_changes_keys) return;
  // The same bytes split one by one must decode the same.
  std::string all;
  for (const auto& s : c.chunks) all += s;
  std::vector<std::string> bytes;
  // Each string is built from a count and a byte, so a NUL byte is kept as well.
  for (char b : all) bytes.emplace_back(1, b);
  EXPECT_EQ(Decode(bytes), c.want) << "byte by byte";
}

// Control bytes 1 to 26 stand for ctrl with a letter, so 0x03 is ctrl+c and 0x1a is ctrl+z. Tab
// (9) and carriage return (13) are named after their own keys instead of ctrl+i and ctrl+m, while
// line feed (10) stays ctrl+j. The NUL row needs a sized string, because a literal would end at
// its first byte and give empty input.
TEST(KeyDecoderTest, TextAndControlKeys) {
  const Case cases[] = {
      {"ascii", {"ab"}, {T("a"), T("b")}},
      {"space", {" "}, {T(" ")}},
      {"accented", {"É"}, {T("É")}},
      {"wide", {"世界"}, {T("世"), T("界")}},
      {"emoji", {"👍"}, {T("👍")}},
      {"emoji with skin tone is one key", {"👍🏽"}, {T("👍🏽")}, true},
      {"family emoji is one key", {"👨‍👩‍👧"}, {T("👨‍👩‍👧")}, true},
      {"combining accent joins", {"e\xCC\x81"}, {T("e\xCC\x81")}, true},
      {"enter is carriage return", {"\r"}, {K("enter")}},
      {"ctrl+j is line feed", {"\n"}, {K("ctrl+j")}},
      {"tab", {"\t"}, {K("tab")}},
      {"backspace", {"\x7f"}, {K("backspace")}},
      {"ctrl+h", {"\x08"}, {K("ctrl+h")}},
      {"ctrl letters", {"\x01\x03\x1a"}, {K("ctrl+a"), K("ctrl+c"), K("ctrl+z")}},
      {"ctrl+space", {std::string(1, '\0')}, {K("ctrl+space")}},
      {"ctrl punctuation", {"\x1c\x1d\x1f"}, {K("ctrl+\\"), K("ctrl+]"), K("ctrl+_")}},
  };
  for (const Case& c : cases) Check(c);
}

// A broken sequence gives one replacement character for its bytes together, not one per byte, and
// the first byte that cannot belong to it is decoded afresh: "\xE4\xB8" followed by "a" gives a
// replacement and then "a". Some literals are in two pieces because a hex escape would otherwise
// swallow the following letter as another digit.
TEST(KeyDecoderTest, InvalidUtf8BecomesReplacement) {
  const Case cases[] = {
      {"stray continuation",
       {"a\x80"
        "b"},
       {T("a"), T("\uFFFD"), T("b")}},
      {"bad lead byte", {"\xFF"}, {T("\uFFFD")}},
      {"truncated then ascii",
       {"\xE4\xB8"
        "a"},
       {T("\uFFFD"), T("a")}},
      {"overlong", {"\xC0\xAF"}, {T("\uFFFD")}},
      {"surrogate", {"\xED\xA0\x80"}, {T("\uFFFD")}},
      {"cut at end, time-out", {"\xF0\x9F\x91"}, {T("\uFFFD")}},
  };
  for (const Case& c : cases) Check(c);
}

// The modifier parameter is 1 plus a sum of shift 1, alt 2 and ctrl 4, so 5 is ctrl and 8 is all
// three. The rxvt forms carry the modifier in the final byte instead: "$" for shift, "^" for ctrl,
// and a lower-case arrow letter that means shift after "[" but ctrl after "O".
TEST(KeyDecoderTest, NamedKeysAndModifiers) {
  const Case cases[] = {
      {"arrows normal mode", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {K("up"), K("down"), K("right"), K("left")}},
      {"arrows application mode", {"\x1bOA\x1bOD"}, {K("up"), K("left")}},
      {"ctrl+up", {"\x1b[1;5A"}, {K("ctrl+up")}},
      {"alt+left", {"\x1b[1;3D"}, {K("alt+left")}},
      {"shift+right", {"\x1b[1;2C"}, {K("shift+right")}},
      {"ctrl+alt+shift+down", {"\x1b[1;8B"}, {K("ctrl+alt+shift+down")}},
      {"home end xterm", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {K("home"), K("end"), K("home"), K("end")}},
      {"home end vt", {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, {K("home"), K("end"), K("home"), K("end")}},
      {"insert delete pages", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {K("insert"), K("delete"), K("pgup"), K("pgdown")}},
      {"ctrl+delete", {"\x1b[3;5~"}, {K("ctrl+delete")}},
      {"f1-f4 ss3", {"\x1bOP\x1bOS"}, {K("f1"), K("f4")}},
      {"f5 f12", {"\x1b[15~\x1b[24~"}, {K("f5"), K("f12")}},
      {"shift+f1 csi", {"\x1b[1;2P"}, {K("shift+f1")}},
      {"linux console f-keys", {"\x1b[[A\x1b[[E"}, {K("f1"), K("f5")}},
      {"rxvt shifted arrow", {"\x1b[a"}, {K("shift+up")}},
      {"rxvt ctrl arrow", {"\x1bOd"}, {K("ctrl+left")}},
      {"rxvt shift+delete", {"\x1b[3$"}, {K("shift+delete")}},
      {"rxvt ctrl+home", {"\x1b[7^"}, {K("ctrl+home")}},
      {"shift+tab", {"\x1b[Z"}, {K("shift+tab")}},
      {"keypad enter", {"\x1bOM"}, {K("enter")}},
      {"keypad digit", {"\x1bOq"}, {T("1")}},
  };
  for (const Case& c : cases) Check(c);
}

// An esc followed directly by a key is alt with that key, and this holds for a whole arrow
// sequence too. Two rows are exceptions: two esc bytes with nothing after them are two presses,
// and esc with tab is shift+tab.
TEST(KeyDecoderTest, AltPrefix) {
  const Case cases[] = {
      {"alt+x", {"\x1bx"}, {K("alt+x")}},
      {"alt+shifted", {"\x1bX"}, {K("alt+X")}},
      {"alt+enter", {"\x1b\r"}, {K("alt+enter")}},
      {"alt+backspace", {"\x1b\x7f"}, {K("alt+backspace")}},
      {"ctrl+alt+a", {"\x1b\x01"}, {K("ctrl+alt+a")}},
      {"alt+é", {"\x1b\xC3\xA9"}, {K("alt+é")}},
      {"alt+up as esc esc", {"\x1b\x1b[A"}, {K("alt+up")}},
      {"double esc is two presses", {"\x1b\x1b"}, {K("esc"), K("esc")}},
      {"linux back-tab", {"\x1b\t"}, {K("shift+tab")}},
  };
  for (const Case& c : cases) Check(c);
}

// A report holds a key code and a modifier number of 1 plus bits, where meta adds 32, caps lock 64
// and num lock 128. So 194 is 1 + 1 + 64 + 128, which is shift once the locks are ignored. A code
// after a colon in the first field is the shifted character, as in 49:33 for "!". A number after a
// colon in the second field is the event, where 3 is a release and must not count as a second
// press.
TEST(KeyDecoderTest, KittyKeyReports) {
  const Case cases[] = {
      {"esc needs no time-out", {"\x1b[27u"}, {K("esc")}},
      {"shift+enter", {"\x1b[13;2u"}, {K("shift+enter")}},
      {"alt+enter", {"\x1b[13;3u"}, {K("alt+enter")}},
      {"ctrl+enter", {"\x1b[13;5u"}, {K("ctrl+enter")}},
      {"ctrl+i is not tab", {"\x1b[105;5u"}, {K("ctrl+i")}},
      {"ctrl+m is not enter", {"\x1b[109;5u"}, {K("ctrl+m")}},
      {"ctrl+j", {"\x1b[106;5u"}, {K("ctrl+j")}},
      {"ctrl+c", {"\x1b[99;5u"}, {K("ctrl+c")}},
      {"ctrl+shift+a", {"\x1b[97;6u"}, {K("ctrl+shift+a")}},
      {"ctrl+alt+a", {"\x1b[97;7u"}, {K("ctrl+alt+a")}},
      {"ctrl+space", {"\x1b[32;5u"}, {K("ctrl+space")}},
      {"shift+tab", {"\x1b[9;2u"}, {K("shift+tab")}},
      {"ctrl+backspace", {"\x1b[127;5u"}, {K("ctrl+backspace")}},
      {"alt+x", {"\x1b[120;3u"}, {K("alt+x")}},
      {"alt+shift+x is alt+X", {"\x1b[120;4u"}, {K("alt+X")}},
      {"shift alone types the shifted key", {"\x1b[97;2u"}, {T("A")}},
      {"the shifted code wins", {"\x1b[49:33;2u"}, {T("!")}},
      {"no modifiers is text", {"\x1b[233u"}, {T("é")}},
      {"meta counts as alt", {"\x1b[120;33u"}, {K("alt+x")}},
      {"lock keys are ignored", {"\x1b[13;194u"}, {K("shift+enter")}},
      {"keypad enter", {"\x1b[57414u"}, {K("enter")}},
      {"a press event is a key", {"\x1b[13;2:1u"}, {K("shift+enter")}},
      {"a release is dropped", {"\x1b[97;1:3u"}, {}},
      {"a private-use code is dropped", {"\x1b[57441;2u"}, {}},
      {"the flags answer is no key", {"\x1b[?1u"}, {}},
      {"then keys go on", {"\x1b[27u", "a"}, {K("esc"), T("a")}},
  };
  for (const Case& c : cases) Check(c);
}

// Asked for the kitty protocol, a read of one lone esc byte is the key at
// once; everywhere else (and for esc inside a read) the time-out decides.
TEST(KeyDecoderTest, ALoneEscReadIsEscAtOnceOnlyWhereKeysAreDisambiguated) {
  const struct {
    const char* name;
    bool disambiguated;
    std::vector<std::string> reads;
    Events at_once;  // decoded before any time-out
    bool waits;      // a deadline is left for what is pending
  } cases[] = {
      {"lone esc, kitty", true, {"\x1b"}, {K("esc")}, false},
      {"lone esc, legacy", false, {"\x1b"}, {}, true},
      {"two lone esc reads, kitty", true, {"\x1b", "\x1b"}, {K("esc"), K("esc")}, false},
      {"a sequence cut after its esc still waits", true, {"a\x1b"}, {T("a")}, true},
      {"the rest of a cut sequence joins it", true, {"a\x1b", "[A"}, {T("a"), K("up")}, false},
      {"a report in one read", true, {"\x1b[27u"}, {K("esc")}, false},
      {"esc inside a paste is pasted", true, {"\x1b[200~x", "\x1b", "y\x1b[201~"}, {PasteMsg{"x\x1by"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Timeout is not called in this test, so what is collected comes from the reads alone, and the
    // deadline shows whether something is still held back. In "a\x1b" the esc shares its read with
    // other bytes and may begin a cut sequence, so it waits even with the kitty protocol.
    KeyDecoder d(c.disambiguated);
    const Clock::time_point t0{};
    Events got;
    for (const std::string& read : c.reads) {
      for (auto& e : d.Feed(read, t0)) got.push_back(e);
    }
    EXPECT_EQ(got, c.at_once);
    EXPECT_EQ(d.Deadline().has_value(), c.waits);
  }
}

// Esc pressed just before typing can arrive in one read with the next character and look like alt.
// The split is offered where alt is the sole modifier and the rest is a typed character: "alt+/"
// gives esc and "/", while "alt+enter" and "ctrl+alt+a" give nothing.
TEST(KeyDecoderTest, EscPrefixSplitsIntoEscAndTheKey) {
  struct {
    KeyMsg key;
    std::optional<std::array<KeyMsg, 2>> want;
  } cases[] = {
      {K("alt+/"), std::array{K("esc"), T("/")}},
      {K("alt+X"), std::array{K("esc"), T("X")}},
      {K("alt+é"), std::array{K("esc"), T("é")}},
      {K("alt+enter"), std::nullopt},
      {K("alt+left"), std::nullopt},
      {K("ctrl+alt+a"), std::nullopt},
      {K("ctrl+a"), std::nullopt},
      {T("a"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.key);
    EXPECT_EQ(SplitEscPrefix(c.key), c.want);
  }
  // What one read of esc and "/exit" gives, and what the split makes of it.
  const Events read = Decode({"\x1b/exit\r"});
  // An assertion, because taking the front of an empty vector below would be undefined.
  ASSERT_FALSE(read.empty());
  const auto split = SplitEscPrefix(std::get<KeyMsg>(read.front()));
  ASSERT_TRUE(split);
  EXPECT_EQ((*split)[1], T("/"));
}

// Between the markers nothing is a key: arrow sequences and control bytes stay in the text as they
// came. Both "\r\n" and a lone "\r" become one "\n", so "a\r\nb\rc\nd" has three line breaks. The
// end marker and a character may both be cut between reads and are still recognised.
TEST(KeyDecoderTest, BracketedPaste) {
  const Case cases[] = {
      {"one paste", {"\x1b[200~hello\x1b[201~"}, {PasteMsg{"hello"}}},
      {"keys inside are text", {"\x1b[200~a\x1b[Ab\x03\x1b[201~x"}, {PasteMsg{"a\x1b[Ab\x03"}, T("x")}},
      {"line breaks normalised", {"\x1b[200~a\r\nb\rc\nd\x1b[201~"}, {PasteMsg{"a\nb\nc\nd"}}},
      {"split end marker", {"\x1b[200~abc\x1b[2", "01~"}, {PasteMsg{"abc"}}},
      {"invalid utf-8 replaced", {"\x1b[200~a\xFF\x1b[201~"}, {PasteMsg{"a\uFFFD"}}},
      {"utf-8 split across reads", {"\x1b[200~\xE4\xB8", "\x96\x1b[201~"}, {PasteMsg{"世"}}},
      {"empty paste", {"\x1b[200~\x1b[201~"}, {PasteMsg{""}}},
  };
  for (const Case& c : cases) Check(c);
}

// An unknown sequence is swallowed up to its final byte, so that its tail does not show up as
// typed text. A control byte in the middle breaks the sequence off but still counts, which keeps
// ctrl+c working after damaged input. Answers that begin with "\x1b]" run to a BEL or to "\x1b\\".
TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  const Case cases[] = {
      {"unknown tilde code", {"\x1b[99~a"}, {T("a")}},
      {"private sequence", {"\x1b[?1;2cb"}, {T("b")}},
      {"broken sequence keeps the control key", {"\x1b[1\x03"}, {K("ctrl+c")}},
      {"a late background colour answer ended by BEL",
       {"\x1b]11;rgb:0000/0000/0000\x07"
        "a"},
       {T("a")}},
      {"... ended by ST", {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\b"}, {T("b")}},
      {"esc ] alone is still alt+]", {"\x1b]"}, {K("alt+]")}},
  };
  for (const Case& c : cases) Check(c);
}

// Focus reports are events of their own: never a key, never text in the input.
TEST(KeyDecoderTest, FocusReportsAreNeverKeys) {
  const Case cases[] = {
      {"focus in", {"\x1b[Ia"}, {FocusMsg{true}, T("a")}},
      {"focus out", {"\x1b[O"}, {FocusMsg{false}}},
      {"out and in between keys", {"x\x1b[O\x1b[Iy"}, {T("x"), FocusMsg{false}, FocusMsg{true}, T("y")}},
      {"esc pressed as focus is lost", {"\x1b\x1b[O"}, {K("esc"), FocusMsg{false}}},
      {"during a paste it is pasted text", {"\x1b[200~a\x1b[Ob\x1b[201~"}, {PasteMsg{"a\x1b[Ob"}}},
      // with parameters the same final bytes are no focus report (and no key)
      {"with a parameter", {"\x1b[1Iz"}, {T("z")}},
      {"application-mode O is still alt+O", {"\x1bO"}, {K("alt+O")}},
  };
  for (const Case& c : cases) Check(c);
}

// A report and a modified F3 have the same form, "\x1b[1;5R" being either row 1, column 5 or
// ctrl+f3. On other rows there is no such key, so row 12 is taken as a report without having been
// asked for.
TEST(KeyDecoderTest, CursorReportsAreToldApartFromKeys) {
  const Case cases[] = {
      {"report on a row that spells no key", {"\x1b[12;40R"}, {CursorReport{12, 40}}},
      {"row 1 unasked is ctrl+f3", {"\x1b[1;5R"}, {K("ctrl+f3")}},
      {"esc pressed as the report arrives", {"\x1b\x1b[12;1R"}, {K("esc"), CursorReport{12, 1}}},
      {"esc pressed after the report", {"\x1b[12;1R\x1b"}, {CursorReport{12, 1}, K("esc")}},
  };
  for (const Case& c : cases) Check(c);

  KeyDecoder d;
  // One announced report is used up by the first match, so the same bytes right after it are the
  // key again.
  d.AwaitReport();
  EXPECT_EQ(d.Feed("\x1b[1;5R\x1b[1;5R", Clock::time_point{}), (Events{CursorReport{1, 5}, K("ctrl+f3")}))
      << "only as many row-1 reports as were asked for";
}

TEST(KeyDecoderTest, LoneEscWaitsForTheTimeOut) {
  KeyDecoder d;
  Clock::time_point t0{};
  EXPECT_TRUE(d.Feed("\x1b", t0).empty());
  ASSERT_TRUE(d.Deadline().has_value());
  EXPECT_EQ(*d.Deadline(), t0 + KeyDecoder::kEscTimeout);
  // An empty read neither settles the esc nor moves its deadline: it still falls due 50 ms after
  // the first byte, not after this read.
  EXPECT_TRUE(d.Feed("", t0 + std::chrono::milliseconds(30)).empty());
  EXPECT_TRUE(d.Timeout(t0 + std::chrono::milliseconds(49)).empty()) << "too early";
  EXPECT_EQ(d.Timeout(t0 + std::chrono::milliseconds(50)), (Events{K("esc")}));
  EXPECT_FALSE(d.Deadline().has_value());
}

// The parts arrive at 0, 10 and 20 ms, inside the esc time-out. None of them may give an event
// before the final "C", and once the key is out no deadline may remain, or a later time-out would
// act on nothing.
TEST(KeyDecoderTest, SequenceCompletedBeforeTheTimeOutIsOneKey) {
  KeyDecoder d;
  Clock::time_point t0{};
  EXPECT_TRUE(d.Feed("\x1b", t0).empty());
  EXPECT_TRUE(d.Feed("[1;", t0 + std::chrono::milliseconds(10)).empty());
  EXPECT_EQ(d.Feed("5C", t0 + std::chrono::milliseconds(20)), (Events{K("ctrl+right")}));
  EXPECT_FALSE(d.Deadline().has_value());
}

TEST(KeyDecoderTest, EscThenLateBracketIsAltBracket) {
  KeyDecoder d;
  Clock::time_point t0{};
  d.Feed("\x1b[", t0);
  // The bracket could have opened a sequence, but with nothing after it by the deadline the two
  // bytes are read as alt with "[".
  EXPECT_EQ(d.Timeout(t0 + KeyDecoder::kEscTimeout), (Events{K("alt+[")}));
}

TEST(KeyDecoderTest, PasteSurvivesAPauseBetweenReads) {
  KeyDecoder d;
  Clock::time_point t0{};
  EXPECT_TRUE(d.Feed("\x1b[200~part", t0).empty());
  // Two seconds is far beyond the esc time-out, yet an open paste is not cut short by it, and the
  // two parts are joined into one event.
  EXPECT_TRUE(d.Timeout(t0 + std::chrono::seconds(2)).empty());
  EXPECT_EQ(d.Feed(" two\x1b[201~", t0 + std::chrono::seconds(2)), (Events{PasteMsg{"part two"}}));
  EXPECT_FALSE(d.Deadline().has_value());
}

TEST(KeyDecoderTest, PasteWithoutEndMarkerGivesTheKeyboardBack) {
  KeyDecoder d;
  Clock::time_point t0{};
  // The text ends in a partial end marker. The "1" sent a second later makes it "\x1b[201", which
  // still lacks its "~", so the paste stays open and its deadline starts again from that read.
  EXPECT_TRUE(d.Feed("\x1b[200~lost\x1b[20", t0).empty());
  const auto t1 = t0 + std::chrono::seconds(1);
  EXPECT_TRUE(d.Feed("1", t1).empty()) << "still inside the paste";
  ASSERT_TRUE(d.Deadline().has_value());
  EXPECT_EQ(*d.Deadline(), t1 + KeyDecoder::kPasteTimeout) << "measured from the last read";
  EXPECT_TRUE(d.Timeout(t1 + KeyDecoder::kPasteTimeout - std::chrono::milliseconds(1)).empty());
  // The held text is handed over rather than lost, with the bytes of the unfinished marker in it.
  // After that the decoder is back to keys, so the ctrl+c below is not pasted.
  EXPECT_EQ(d.Timeout(t1 + KeyDecoder::kPasteTimeout), (Events{PasteMsg{"lost\x1b[201"}}));
  EXPECT_EQ(d.Feed("\x03", t1 + std::chrono::seconds(6)), (Events{K("ctrl+c")}));
}

// Random input built from the pieces that matter to the decoder (escape
// starts, parameters, final bytes, paste markers, broken and whole UTF-8):
// whatever the bytes, decoding never fails, and where the reads split them
// does not change the keys.
TEST(KeyDecoderTest, RandomInputDecodesTheSameHoweverItIsSplit) {
  // No piece is a combining mark or a joiner, since characters made of several code points may
  // decode differently when split and would break the comparison.
  const std::vector<std::string> pieces = {
      "\x1b", "[",    "O",         "1",        "2",  ";",    "5", "~", "A",        "Z",
      "$",    "^",    "\x03",      "\r",       "\t", "\x7f", "a", " ", "\xC3\xA9", "\xE4\xB8\x96",
      "\xFF", "\xC3", "\x1b[200~", "\x1b[201~"};
  // The fixed seed makes each run use the same inputs, so a failure can be repeated.
  std::mt19937 rng(20261215);
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    const int count = std::uniform_int_distribution<int>(1, 24)(rng);
    for (int i = 0; i < count; ++i) {
      input += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
    }
    std::vector<std::string> chunks;
    // Chunks are 1 to 5 bytes long. The last one may ask for more than is left; substr then
    // returns just the rest, and the position passes the end and stops the loop.
    for (size_t at = 0; at < input.size();) {
      const size_t len = std::uniform_int_distribution<size_t>(1, 5)(rng);
      chunks.push_back(input.substr(at, len));
      at += len;
    }
    SCOPED_TRACE(::testing::PrintToString(input));
    // The same bytes in one read are the reference. The assertion ends the test at the first
    // difference, with the input shown by the trace above.
    ASSERT_EQ(Decode(chunks), Decode({input}));
  }
}

}  // namespace
}  // namespace dovrel::runtime
