/*
 * Compares the request body from `ChatRequestBody`, which takes the messages in separate parts,
 * with a JSON dump of the same messages in one list. The match is byte for byte, so key order,
 * escaping and the handling of invalid UTF-8 count too. The body is then decoded again to show
 * that it is readable JSON.
 */
#include "client/chat_request.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dovrel::client {
namespace {

using nlohmann::ordered_json;

// The body as a JSON document of the whole request writes it: the bytes
// every request had before it was written message by message.
std::string DocumentBody(std::string_view model, const std::vector<Message>& messages) {
  // `ordered_json` keeps insertion order, so the order of these assignments fixes the expected key
  // order: messages, model, stream.
  ordered_json list = ordered_json::array();
  for (const Message& m : messages) list.push_back(ordered_json{{"role", m.role}, {"content", m.content}});
  ordered_json j = ordered_json::object();
  j["messages"] = std::move(list);
  j["model"] = model;
  j["stream"] = true;
  // No indentation, and non-ASCII text stays as it is. `replace` turns invalid UTF-8 into U+FFFD;
  // the default handler would throw.
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

TEST(ChatRequestBodyTest, WritesTheBytesOfADocumentOfTheRequest) {
  const std::string attachment = "look\n\n--- file: a.txt\n\"q\"\t\\\n--- end of a.txt";
  // The control-byte text gives its length, 12, because it contains a NUL at which a plain C
  // string would end.
  const struct {
    const char* name;
    std::string model;
    std::vector<std::vector<Message>> parts;
  } cases[] = {
      {"nothing", "m1", {}},
      {"empty parts", "m1", {{}, {}}},
      {"one message", "m1", {{{"user", "hi"}}}},
      {"system, conversation and request",
       "deepseek-chat",
       {{{"system", "You are Dovrel.\nBe brief."}},
        {{"user", "café ✓ 日本語 🚀"}, {"assistant", "```\n\"x\"\r\n```"}},
        {{"user", attachment}}}},
      {"an empty part between", "m", {{{"user", "a"}}, {}, {{"assistant", "b"}}}},
      {"bytes that are not UTF-8", "caf\xe9", {{{"system", "cwd /tmp/caf\xe9"}, {"user", "a\xff\xfe b"}}}},
      {"control bytes", "m", {{{"user", std::string("nul \0 bell \x07", 12)}}}},
  };
  for (const auto& c : cases) {
    std::vector<Message> all;
    for (const auto& part : c.parts) all.insert(all.end(), part.begin(), part.end());
    std::string body;
    // A braced list has a fixed length in the source, so each number of parts needs its own call.
    // The default handles exactly three; a case with four would lose its last part here but not in
    // `all`.
    switch (c.parts.size()) {
      case 0:
        body = ChatRequestBody(c.model, {});
        break;
      case 1:
        body = ChatRequestBody(c.model, {c.parts[0]});
        break;
      case 2:
        body = ChatRequestBody(c.model, {c.parts[0], c.parts[1]});
        break;
      default:
        body = ChatRequestBody(c.model, {c.parts[0], c.parts[1], c.parts[2]});
    }
    EXPECT_EQ(body, DocumentBody(c.model, all)) << c.name;
    auto back = api::Decode<ChatRequest>(body);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->messages.size(), all.size()) << c.name;
    EXPECT_TRUE(back->stream) << c.name;
  }
}

}  // namespace
}  // namespace dovrel::client
