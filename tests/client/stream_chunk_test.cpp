#include "client/stream_chunk.hpp"

#include <gtest/gtest.h>

namespace dovrel::client {
namespace {

struct Want {
  std::string content, reasoning_content, reasoning;
};

TEST(ChunkParserTest, PicksTheTextsOfEachChoice) {
  struct Case {
    const char* name;
    const char* payload;
    bool valid;
    std::vector<Want> want;
  } cases[] = {
      {"content", R"({"choices":[{"delta":{"content":"hi"}}]})", true, {{"hi", "", ""}}},
      {"all three", R"({"choices":[{"delta":{"reasoning":"r","content":"c","reasoning_content":"rc"}}]})",
       true, {{"c", "rc", "r"}}},
      {"unknown members everywhere",
       R"({"id":"x","object":{"a":[1,{"choices":5}]},"choices":[{"index":0,"logprobs":null,)"
       R"("delta":{"role":"assistant","content":"a","tool_calls":[{"x":1}]},"finish_reason":null}],"x":[]})",
       true, {{"a", "", ""}}},
      {"escapes", R"({"choices":[{"delta":{"content":"\"q\"\n\u00e9"}}]})", true, {{"\"q\"\n\xC3\xA9", "", ""}}},
      {"nulls are absent", R"({"choices":[{"delta":{"content":null}},null,{"delta":null}]})", true,
       {{"", "", ""}, {"", "", ""}}},
      {"no choices", R"({"usage":{}})", true, {}},
      {"null document", "null", true, {}},
      {"two choices", R"({"choices":[{"delta":{"content":"1"}},{"delta":{"reasoning":"2"}}]})", true,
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
    if (!c.valid) continue;
    auto got = parser.Choices();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Content, c.want[i].content);
      EXPECT_EQ(got[i].ReasoningContent, c.want[i].reasoning_content);
      EXPECT_EQ(got[i].Reasoning, c.want[i].reasoning);
    }
  }
}

}  // namespace
}  // namespace dovrel::client
