/*
 * Feeds the JSON of streamed chat chunks to a parser and checks its verdict and the texts it picks
 * out for each choice. Parse gives the verdict and replaces what an earlier call left; Choices is
 * read after a successful Parse. One test uses fixed rows, one compares the verdicts with
 * nlohmann's on many fragments, and one covers escaped names and repeated members.
 */
#include "client/stream_chunk.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace dovrel::client {
namespace {

// The expected texts of one choice. An absent or null member is expected as an empty string, so
// the two cannot be told apart here.
struct Want {
  std::string content, reasoning_content, reasoning;
};

// Unknown members are skipped whatever they hold, even a nested member called choices, whereas a
// known member of the wrong type makes the whole payload invalid. In the row with nulls, three
// array elements give two entries, so positions in the result need not match positions in the
// array.
TEST(ChunkParserTest, PicksTheTextsOfEachChoice) {
  struct Case {
    const char* name;
    const char* payload;
    bool valid;
    std::vector<Want> want;
  } cases[] = {
      {"content", R"({"choices":[{"delta":{"content":"hi"}}]})", true, {{"hi", "", ""}}},
      {"all three",
       R"({"choices":[{"delta":{"reasoning":"r","content":"c","reasoning_content":"rc"}}]})",
       true,
       {{"c", "rc", "r"}}},
      {"unknown members everywhere",
       R"({"id":"x","object":{"a":[1,{"choices":5}]},"choices":[{"index":0,"logprobs":null,)"
       R"("delta":{"role":"assistant","content":"a","tool_calls":[{"x":1}]},"finish_reason":null}],"x":[]})",
       true,
       {{"a", "", ""}}},
      {"escapes", R"({"choices":[{"delta":{"content":"\"q\"\n\u00e9"}}]})", true, {{"\"q\"\n\xC3\xA9", "", ""}}},
      {"nulls are absent",
       R"({"choices":[{"delta":{"content":null}},null,{"delta":null}]})",
       true,
       {{"", "", ""}, {"", "", ""}}},
      {"no choices", R"({"usage":{}})", true, {}},
      {"null document", "null", true, {}},
      {"two choices",
       R"({"choices":[{"delta":{"content":"1"}},{"delta":{"reasoning":"2"}}]})",
       true,
       {{"1", "", ""}, {"", "", "2"}}},
      {"content number", R"({"choices":[{"delta":{"content":5}}]})", false, {}},
      {"content object", R"({"choices":[{"delta":{"content":{}}}]})", false, {}},
      {"choices object", R"({"choices":{}})", false, {}},
      {"choice string", R"({"choices":["x"]})", false, {}},
      {"delta array", R"({"choices":[{"delta":[]}]})", false, {}},
      {"document array", R"([{"choices":[]}])", false, {}},
      {"document string", R"("hello")", false, {}},
      {"not json", "{nope", false, {}},
      {"trailing text", R"({"choices":[]} x)", false, {}},
      {"empty", "", false, {}},
  };
  ChunkParser parser;  // one parser for all rows: reuse must not leak earlier rows
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(parser.Parse(c.payload), c.valid);
    // For a refused payload only the verdict is checked; what Choices holds then is left open.
    if (!c.valid) continue;
    auto got = parser.Choices();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].content, c.want[i].content);
      EXPECT_EQ(got[i].reasoning_content, c.want[i].reasoning_content);
      EXPECT_EQ(got[i].reasoning, c.want[i].reasoning);
    }
  }
}

// The chunk reader checks JSON by hand; a general JSON library is the
// reference for what counts as JSON. Each fragment stands once in a member
// nobody reads and once as the content text: the line is valid exactly when
// the library accepts the fragment (for the content, when it is a string or
// null), and the text is the library's decoding of it.
TEST(ChunkParserTest, AcceptsExactlyWhatAJsonLibraryAccepts) {
  // 5000 nested arrays are valid JSON, so a parser that recursed once per level would need stack
  // for all of them even to skip the value.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const std::string fragments[] = {
      "0",
      "-0",
      "01",
      "1.",
      ".5",
      "1.5",
      "1e5",
      "1E+5",
      "1e-5",
      "1e",
      "-",
      "+1",
      "1e999",
      "-1e999",
      "123456789012345678901234567890",
      "1.5e-300",
      "-1.0e+2",
      "0x10",
      "true",
      "tru",
      "false",
      "null",
      "nul",
      "NaN",
      "[]",
      "[1,]",
      "[,1]",
      "[1 2]",
      "{}",
      R"({"a":})",
      R"({"a" 1})",
      R"({"a":1,})",
      R"({"a":1 "b":2})",
      R"({1:2})",
      R"({"a":[{"b":null}],"c":{"d":[true,false,"x"]}})",
      "[[[]]",
      "[]]",
      deep,
      R"("plain")",
      R"("\ud83d\ude00")",
      R"("\uD83D\uDE00tail")",
      R"("\ud83d")",
      R"("\ude00")",
      R"("\ud83dx")",
      R"("\ud83d\u0041")",
      R"("\u00e9")",
      R"("\u00")",
      R"("\x")",
      R"("\/\b\f\n\r\t\"\\")",
      R"("\u0000")",
      "\"\xC3\xA9\"",
      "\"\xC3\"",
      "\"\xC0\xAF\"",
      "\"\xE0\x80\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF0\x9F\x98\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\"\xFF\"",
      "\"a\tb\"",
      "\"\x7F\"",
      "\"abc",
      "\"a\\",
      " \"spaced\" ",
  };
  ChunkParser parser;
  for (const std::string& fragment : fragments) {
    SCOPED_TRACE(fragment.size() > 80 ? "deep nesting" : fragment);
    const bool json = nlohmann::json::accept(fragment);

    // A broken fragment must also break the line around it: "abc without its closing quote runs on
    // to the quote before choices, and what follows no longer parses.
    EXPECT_EQ(parser.Parse(R"({"x":)" + fragment + R"(,"choices":[{"delta":{"content":"ok"}}]})"), json);

    const std::string line = R"({"choices":[{"delta":{"content":)" + fragment + "}}]}";
    // nlohmann's parse throws on bad input, so it is called only once accept has said yes.
    const bool text = json && nlohmann::json::parse(fragment).is_string();
    const bool null = json && nlohmann::json::parse(fragment).is_null();
    // A number such as 1.5 is valid JSON but not a valid content, so this line is refused although
    // the one with x was accepted. A wrong verdict ends the test before Choices is read.
    ASSERT_EQ(parser.Parse(line), text || null);
    if (text) {
      ASSERT_EQ(parser.Choices().size(), 1u);
      EXPECT_EQ(parser.Choices()[0].content, nlohmann::json::parse(fragment).get<std::string>());
    }
  }
}

TEST(ChunkParserTest, EscapedMemberNamesAndRepeatedMembers) {
  ChunkParser parser;
  ASSERT_TRUE(parser.Parse(R"({"\u0063hoices":[{"d\u0065lta":{"cont\u0065nt":"a\u0062"}}]})"));
  ASSERT_EQ(parser.Choices().size(), 1u);
  EXPECT_EQ(parser.Choices()[0].content, "ab");

  // The later member wins; a later null keeps the text, as an absent member would.
  ASSERT_TRUE(parser.Parse(R"({"choices":[{"delta":{"content":"x"}}],)"
                           R"("choices":[{"delta":{"content":"1","content":"2","reasoning":"r","reasoning":null}}]})"));
  ASSERT_EQ(parser.Choices().size(), 1u);
  EXPECT_EQ(parser.Choices()[0].content, "2");
  EXPECT_EQ(parser.Choices()[0].reasoning, "r");

  ASSERT_TRUE(parser.Parse("\xEF\xBB\xBF{\"choices\":[]}"));  // a byte order mark is allowed
  EXPECT_TRUE(parser.Choices().empty());
}

}  // namespace
}  // namespace dovrel::client
