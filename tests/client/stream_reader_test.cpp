/*
 * Runs event-stream text through a reader and checks the text pieces, the usage figures and the
 * count of unreadable events. Decode plays the part of the network: it feeds the parts in order,
 * stops at the end marker or an error, and gathers what the callback and the reader report. The
 * main test repeats this for many ways of cutting one body.
 */
#include "client/stream_reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/partitions.hpp"

namespace dovrel::client {
namespace {

using testing::Partitions;

// done means the end marker was seen and error holds a failure message; with neither, the input
// simply ran out. The pieces are copied into strings, so they outlive the reader.
struct Decoded {
  std::vector<std::pair<std::string, std::string>> pieces;
  api::UsageDelta usage;
  bool done = false;
  std::optional<std::string> error;
  size_t unreadable = 0;
};

Decoded Decode(const std::vector<std::string_view>& parts, size_t max_line = LineDecoder::kMaxLine) {
  Decoded out;
  const DeltaFn collect = [&](const Delta& d) { out.pieces.emplace_back(d.content, d.reasoning); };
  StreamReader reader(collect, max_line);
  for (std::string_view p : parts) {
    auto more = reader.Feed(p);
    if (!more) {
      out.error = more.error().Message();
      break;
    }
    // A false value reports the end marker, so the parts after it are not fed.
    if (!*more) {
      out.done = true;
      break;
    }
  }
  // A last line without a newline is still incomplete when the input runs out; Finish lets the
  // reader deliver it.
  if (!out.done && !out.error) reader.Finish();
  out.usage = reader.Usage();
  out.unreadable = reader.Unreadable();
  return out;
}

// Every line rule at once, so each split point lands in every kind of line.
constexpr std::string_view kBody =
    ": keep-alive\r\n"
    "event: message\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"Hé\"}}]}\r\n"
    "\n"
    "data:{\"choices\":[{\"delta\":{\"content\":\"no space\"}}]}\n"
    "data: {\"dovrel\":{\"credits\":1}}\n"
    "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"a\",\"reasoning\":\"b\"}}]}\n"
    "data: {broken\n"
    "data: {\"choices\":[{\"delta\":{}}]}\n"
    "data: {\"dovrel\":{\"credits\":2,\"credits_total\":500}}\n"
    "data: {\"dovrel\":oops}\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"lo\"}},{\"delta\":{\"content\":\"!\"}}]}\n"
    "data: [DONE]\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"after the end\"}}]}\n";

// The line with no space after data: gives no piece, yet does not count as unreadable, and
// reasoning_content a and reasoning b join as ab. The broken dovrel line is not counted either and
// leaves the earlier credits alone.
TEST(StreamReaderTest, SameResultWhateverTheChunkBoundaries) {
  const std::vector<std::pair<std::string, std::string>> want = {{"Hé", ""}, {"", "ab"}, {"lo", ""}, {"!", ""}};
  for (const auto& parts : Partitions(kBody)) {
    Decoded got = Decode(parts);
    ASSERT_FALSE(got.error);
    ASSERT_TRUE(got.done);
    ASSERT_EQ(got.pieces, want) << "pieces: " << parts.size();
    // Later usage replaces earlier usage: credits of 1 and then 2 give 2, not 3.
    ASSERT_EQ(got.usage.credits, 2);
    ASSERT_EQ(got.usage.credits_total, 500);
    ASSERT_EQ(got.unreadable, 1u) << "only \"data: {broken\" is a lost piece of the answer";
  }
}

TEST(StreamReaderTest, UndecodableAnswerEventsAreCountedNotDropped) {
  // A raw 0x9B byte inside the JSON text: not UTF-8, so not JSON.
  Decoded got =
      Decode({"data: {\"choices\":[{\"delta\":{\"content\":\"one \"}}]}\n"
              "data: {\"choices\":[{\"delta\":{\"content\":\"t\x9bwo \"}}]}\n"
              "data: {\"choices\":[{\"delta\":{\"content\":\"three\"}}]}\n"
              "data: [DONE]\n"});
  EXPECT_TRUE(got.done);
  EXPECT_EQ(got.pieces, (std::vector<std::pair<std::string, std::string>>{{"one ", ""}, {"three", ""}}));
  EXPECT_EQ(got.unreadable, 1u);
}

TEST(StreamReaderTest, EndsWithoutMarkerAndUnterminatedLastLine) {
  Decoded got =
      Decode({"data: {\"dovrel\":{\"credits\":3}}\n", "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}"});
  EXPECT_FALSE(got.error);
  EXPECT_FALSE(got.done);
  EXPECT_EQ(got.pieces, (std::vector<std::pair<std::string, std::string>>{{"x", ""}}));
  EXPECT_EQ(got.usage.credits, 3);
}

TEST(StreamReaderTest, OverlongLineIsAnErrorAndKeepsTheUsage) {
  // This line is 30 bytes long and sets the limit, so a line of exactly the limit passes; the next
  // has 6 + 30 = 36 bytes and fails.
  const std::string usage = "data: {\"dovrel\":{\"credits\":4}}";
  Decoded got = Decode({usage + "\n", "data: ", std::string(usage.size(), 'x')}, usage.size());
  ASSERT_TRUE(got.error);
  EXPECT_EQ(*got.error, fmt::format("line longer than {} bytes", usage.size()));
  EXPECT_EQ(got.usage.credits, 4);
}

}  // namespace
}  // namespace dovrel::client
