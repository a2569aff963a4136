/*
 * Checks the UTF-8 decoder, encoder and validator against hand-written byte sequences and against
 * the whole range of code points. DecodeUtf8 judges the sequence at the start of its input as
 * valid, invalid or cut short. Utf8SequenceLength looks at a given offset and gives a length for
 * valid sequences only, and IsValidUtf8 answers for a whole text. AppendUtf8 supplies the bytes
 * for the round trip.
 */
#include "core/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dovrel {
namespace {

using Kind = Utf8Step::Kind;

TEST(Utf8Test, DecodesTheSequenceAtTheStart) {
  const struct {
    const char* name;
    std::string in;
    Kind kind;
    // Bytes the step covers, set for failures too. A complete but forbidden sequence counts whole,
    // so the overlong "\xE0\x80\xAF" is 3, while a wrong follower is left out, so "\xE4\xB8z" is 2
    // and decoding can go on at the 'z'.
    size_t length;
    char32_t cp;
  } cases[] = {
      {"ascii", "a", Kind::kValid, 1, U'a'},
      {"nul", std::string(1, '\0'), Kind::kValid, 1, 0},
      {"two bytes", "\xC3\xA9z", Kind::kValid, 2, U'é'},
      {"smallest two bytes", "\xC2\x80", Kind::kValid, 2, 0x80},
      {"three bytes", "\xE4\xB8\x96", Kind::kValid, 3, U'世'},
      {"last before the surrogates", "\xED\x9F\xBF", Kind::kValid, 3, 0xD7FF},
      {"first after the surrogates", "\xEE\x80\x80", Kind::kValid, 3, 0xE000},
      {"four bytes", "\xF0\x9F\x91\x8D", Kind::kValid, 4, U'👍'},
      {"largest code point", "\xF4\x8F\xBF\xBF", Kind::kValid, 4, 0x10FFFF},
      {"stray continuation byte", "\x80", Kind::kInvalid, 1, 0},
      {"byte never in UTF-8", "\xFF", Kind::kInvalid, 1, 0},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", Kind::kInvalid, 1, 0},
      {"overlong two bytes", "\xC0\xAF", Kind::kInvalid, 2, 0},
      {"overlong two bytes, C1", "\xC1\xBF", Kind::kInvalid, 2, 0},
      {"overlong three bytes", "\xE0\x80\xAF", Kind::kInvalid, 3, 0},
      {"overlong four bytes", "\xF0\x80\x80\xAF", Kind::kInvalid, 4, 0},
      {"high surrogate", "\xED\xA0\x80", Kind::kInvalid, 3, 0},
      {"low surrogate", "\xED\xBF\xBF", Kind::kInvalid, 3, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", Kind::kInvalid, 4, 0},
      {"lead F5", "\xF5\x80\x80\x80", Kind::kInvalid, 4, 0},
      {"second byte not a continuation", "\xC3(", Kind::kInvalid, 1, 0},
      {"third byte not a continuation", "\xE4\xB8z", Kind::kInvalid, 2, 0},
      {"fourth byte not a continuation", "\xF0\x9F\x91 ", Kind::kInvalid, 3, 0},
      {"a new lead inside", "\xE4\xC3\xA9", Kind::kInvalid, 1, 0},
      {"cut after the lead", "\xE4", Kind::kNeedMore, 1, 0},
      {"cut two bytes into four", "\xF0\x9F", Kind::kNeedMore, 2, 0},
      {"cut three bytes into four", "\xF0\x9F\x91", Kind::kNeedMore, 3, 0},
      // A cut surrogate or overlong form is only known as broken once whole.
      {"cut surrogate", "\xED\xA0", Kind::kNeedMore, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Utf8Step got = DecodeUtf8(c.in);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.length, c.length);
    if (c.kind == Kind::kValid) {
      EXPECT_EQ(got.cp, c.cp);
    }
    char32_t cp = 0;
    // Invalid and cut sequences both give 0, so this call cannot tell them apart.
    EXPECT_EQ(Utf8SequenceLength(c.in, 0, cp), c.kind == Kind::kValid ? c.length : 0);
  }
}

// Every code point survives the round trip, and every proper prefix of its
// bytes asks for more (what a reader of split input holds back).
TEST(Utf8Test, EveryCodePointRoundTripsAndEveryCutNeedsMore) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates have no valid UTF-8 form and the decoder refuses them, so they would fail the
    // round trip.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string bytes;
    AppendUtf8(bytes, cp);
    // The shortest form is required: U+07FF takes two bytes and U+0800 three. The cast prints the
    // code point as a number.
    ASSERT_EQ(bytes.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u) << static_cast<uint32_t>(cp);
    const Utf8Step whole = DecodeUtf8(bytes);
    ASSERT_EQ(whole.kind, Kind::kValid) << static_cast<uint32_t>(cp);
    ASSERT_EQ(whole.length, bytes.size()) << static_cast<uint32_t>(cp);
    ASSERT_EQ(whole.cp, cp);
    // One-byte code points have no cut to try; a four-byte one has three, after 1, 2 and 3 bytes.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      const Utf8Step part = DecodeUtf8(std::string_view(bytes).substr(0, cut));
      ASSERT_EQ(part.kind, Kind::kNeedMore) << static_cast<uint32_t>(cp) << " cut at " << cut;
      ASSERT_EQ(part.length, cut) << static_cast<uint32_t>(cp);
    }
  }
}

TEST(Utf8Test, ValidTextIsEveryByteInAValidSequence) {
  // A cut sequence is plainly invalid here, since no more text can follow. The "a\x80" literal is
  // split because a 'b' right after it would be read as part of the hex escape.
  const struct {
    std::string in;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9 \xE4\xB8\x96 \xF0\x9F\x91\x8D", true},
      {"caf\xC3", false},
      {"a\x80"
       "b",
       false},
      {"\xED\xA0\x80\xED\xB0\x80", false},  // a surrogate pair written as UTF-8 (CESU-8)
      {"\xC0\x80", false},                  // the overlong NUL of modified UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(IsValidUtf8(c.in), c.valid);
  }
}

// ASCII is passed over a word at a time: a sequence is judged the same
// wherever in the word it starts.
TEST(Utf8Test, ValidityDoesNotDependOnWhereASequenceFalls) {
  const struct {
    std::string sequence;
    bool valid;
  } cases[] = {
      {"\xC3\xA9", true}, {"\xE4\xB8\x96", true},  {"\xF0\x9F\x91\x8D", true},  {"\x80", false},
      {"\xC3", false},    {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xFF", false},
  };
  for (const auto& c : cases) {
    // For eight-byte words, offsets 0 to 16 cover every position twice and the start of a third
    // word.
    for (std::size_t at = 0; at <= 16; ++at) {
      // The padding adds up to 20 letters, so at least four follow the sequence: a lone "\xC3"
      // fails because of the 'b' after it, not because the text ends.
      const std::string text = std::string(at, 'a') + c.sequence + std::string(20 - at, 'b');
      EXPECT_EQ(IsValidUtf8(text), c.valid) << testing::PrintToString(c.sequence) << " at " << at;
    }
  }
}

TEST(Utf8Test, LengthAtAnOffsetLooksOnlyThere) {
  // 'a' is at offset 0, the two bytes of U+00E9 are at 1 and 2, and the stray byte is at 3.
  const std::string text = "a\xC3\xA9\xFF";
  char32_t cp = 0;
  EXPECT_EQ(Utf8SequenceLength(text, 1, cp), 2u);
  EXPECT_EQ(cp, U'é');
  EXPECT_EQ(Utf8SequenceLength(text, 2, cp), 0u) << "a continuation byte starts nothing";
  EXPECT_EQ(Utf8SequenceLength(text, 3, cp), 0u);
}

}  // namespace
}  // namespace dovrel
