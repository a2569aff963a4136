/*
 * Checks the JSON that a run prints for scripts, by driving a report through its calls and parsing
 * what lands in a temporary file. The calls go from Start through Reason, Write and Flush to
 * Usage, Saved and Finish. In the stream shape they come out as separate events, one on a line; in
 * the whole shape they are gathered into a single object that appears at Finish. Both shapes carry
 * a failed outcome as an error with a code and a message, and the mapping from errors to those two
 * is tested by itself.
 */
#include "cli/json_report.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/api_error.hpp"
#include "core/context.hpp"
#include "support/file_text.hpp"

namespace dovrel::cli {
namespace {

using nlohmann::json;

// Parses each line as one JSON value; json::parse throws on anything else, which fails the test.
// The break on a missing line end is needed as well as the expectation: npos + 1 wraps to 0 and
// the loop would start over without end.
std::vector<json> Lines(const std::string& text) {
  std::vector<json> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "every object ends its line";
    if (end == std::string::npos) break;
    out.push_back(json::parse(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

// A service error is found through its wrapping and reported with its own message, so "chat" does
// not show up in front of "no". Errors that are not from the service keep their full text, as in
// "stream interrupted: connection reset".
TEST(JsonReportTest, ErrorsReadAsACodeAndAMessage) {
  struct {
    const char* name;
    Error err;
    const char* code;
    const char* message;
  } cases[] = {
      {"service code", client::MakeAPIError({429, "rate_limited", "too many requests, slow down", {}}), "rate_limited",
       "too many requests, slow down"},
      {"status without envelope", client::MakeAPIError({502, "", "server returned HTTP 502", {}}), "http_error",
       "server returned HTTP 502"},
      {"wrapped service error", Error::Wrap("chat", client::MakeAPIError({403, "model_not_allowed", "no", {}})),
       "model_not_allowed", "no"},
      {"not signed in", client::ErrNotLoggedIn, "not_logged_in", "not logged in, run: dovrel login"},
      {"ctrl+c", ErrCanceled, "cancelled", "interrupted"},
      {"dropped stream", Error::Wrap("stream interrupted", Error("connection reset")), "stream_interrupted",
       "stream interrupted: connection reset"},
      {"anything else", Error("cannot attach x: no such file"), "error", "cannot attach x: no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JsonError e = DescribeError(c.err);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.message, c.message);
  }
}

// One object a line, in the order things happened; `end` or `error` last.
TEST(JsonReportTest, StreamShapeIsOneEventALine) {
  // In field order: 12 prompt tokens, 30 completion tokens, 2 credits for this turn, 102 credits
  // used and 5000 in total, as the usage event below spells out.
  const api::UsageDelta usage{12, 30, 2, 102, 5000};
  struct {
    const char* name;
    bool with_usage;
    Result<> outcome;
    std::string saved;
    std::vector<std::string> types;
  } cases[] = {
      {"answer with usage", true, Result<>{}, "", {"start", "piece", "piece", "usage", "end"}},
      {"saved", true, Result<>{}, "20261219-101500", {"start", "piece", "piece", "usage", "end"}},
      {"dropped without usage",
       false,
       Fail(Error::Wrap("stream interrupted", Error("eof"))),
       "",
       {"start", "piece", "piece", "error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* file = std::tmpfile();
    JsonReport report(file, JsonReport::Shape::kStream, "deepseek-reasoner");
    report.Start("20261219-101500");
    report.Reason("thinking");
    // The quote and the line break must be escaped in the output. A raw line break would cut the
    // event in two and Lines would fail to parse it.
    report.Write("Hel\"lo\n");
    report.Flush();
    // An all-default usage stands for none received, and the row without usage expects no usage
    // event.
    report.Usage(c.with_usage ? usage : api::UsageDelta{});
    if (!c.saved.empty()) report.Saved(c.saved);
    report.Finish(c.outcome);
    // Only the first Finish counts. A second closing event would make the list of types one longer
    // than expected.
    report.Finish(Fail("a second end is not written"));
    const std::vector<json> got = Lines(dovrel::testing::WrittenTo(file));
    std::fclose(file);
    std::vector<std::string> types;
    for (const auto& j : got) types.push_back(j.at("type"));
    // Stops the test on a mismatch, since the lines below index into `got` by position.
    ASSERT_EQ(types, c.types);
    EXPECT_EQ(got[0], json::parse(R"({"type":"start","model":"deepseek-reasoner","conversation":"20261219-101500"})"));
    EXPECT_EQ(got[1], json::parse(R"({"type":"piece","content":"","reasoning":"thinking"})"));
    EXPECT_EQ(got[2], json::parse(R"({"type":"piece","content":"Hel\"lo\n","reasoning":""})"));
    if (c.with_usage) {
      EXPECT_EQ(got[3], json::parse(R"({"type":"usage","prompt_tokens":12,"completion_tokens":30,"credits":2,
                                        "credits_used":102,"credits_total":5000})"));
    }
    const json& last = got.back();
    EXPECT_GE(last.at("elapsed_ms").get<long long>(), 0);
    // The start event names the conversation in every row, because Start was given it. The closing
    // event names it only after Saved was called.
    EXPECT_EQ(last.contains("conversation"), !c.saved.empty());
    if (!c.outcome) {
      EXPECT_EQ(last.at("error").at("code"), "stream_interrupted");
    }
  }
}

TEST(JsonReportTest, WholeShapeIsOneObjectAtTheEnd) {
  struct {
    const char* name;
    bool with_usage;
    Result<> outcome;
    std::string saved;
    // Compared as parsed JSON, so the line breaks and spacing inside these literals do not matter.
    const char* want;  // without elapsed_ms
  } cases[] = {
      {"answer", true, Result<>{}, "",
       R"({"type":"result","model":"m","answer":"one two","reasoning":"hmm",
           "usage":{"prompt_tokens":5,"completion_tokens":7,"credits":1,"credits_used":1,"credits_total":0}})"},
      {"saved and cut short", false, Fail(ErrCanceled), "20261219-101500",
       R"({"type":"result","model":"m","answer":"one two","reasoning":"hmm","conversation":"20261219-101500",
           "error":{"code":"cancelled","message":"interrupted"}})"},
      {"refused", false, Fail(client::MakeAPIError({402, "quota_exceeded", "no credits", {}})), "",
       R"({"type":"result","model":"m","answer":"one two","reasoning":"hmm",
           "error":{"code":"quota_exceeded","message":"no credits"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* file = std::tmpfile();
    JsonReport report(file, JsonReport::Shape::kWhole, "m");
    report.Start("");
    report.Reason("hmm");
    report.Write("one ");
    report.Flush();
    // Flush writes nothing in this shape. The text before and after it is joined, "one " and "two"
    // giving the answer "one two".
    EXPECT_EQ(dovrel::testing::WrittenTo(file), "") << "nothing before the end";
    report.Write("two");
    // Default usage leaves the "usage" key out altogether, while a real usage keeps its zero
    // fields, such as credits_total here.
    report.Usage(c.with_usage ? api::UsageDelta{5, 7, 1, 1, 0} : api::UsageDelta{});
    if (!c.saved.empty()) report.Saved(c.saved);
    report.Finish(c.outcome);
    const std::vector<json> got = Lines(dovrel::testing::WrittenTo(file));
    std::fclose(file);
    ASSERT_EQ(got.size(), 1U);
    json j = got[0];
    EXPECT_GE(j.at("elapsed_ms").get<long long>(), 0);
    // The elapsed time differs from run to run, so it is checked above and removed before the
    // exact comparison.
    j.erase("elapsed_ms");
    EXPECT_EQ(j, json::parse(c.want));
  }
}

// A script gets valid JSON whatever bytes the service sent.
TEST(JsonReportTest, InvalidUtf8BecomesReplacementCharacters) {
  // The literal is split after \xff because a hex escape takes in all hex digits that follow, and
  // "b" is one. The stray byte becomes one U+FFFD and the letters around it stay.
  const json piece =
      json::parse(PieceEvent("a\xff"
                             "b",
                             ""));
  EXPECT_EQ(piece.at("content"), "a\uFFFDb");
}

}  // namespace
}  // namespace dovrel::cli
