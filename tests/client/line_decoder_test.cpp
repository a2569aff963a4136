/*
 * Feeds text to the line decoder in differently cut pieces and checks that the lines, an early
 * stop and the length limit do not depend on the cuts. `Decode` drives most tests: it passes the
 * pieces in order, collects lines through the callback and calls `Finish` only if neither an error
 * nor a stop ended the run. The last test uses the decoder directly, because it must feed it again
 * after a failure.
 */
#include "client/line_decoder.hpp"

#include <gtest/gtest.h>

#include "client/partitions.hpp"

namespace dovrel::client {
namespace {

using testing::Partitions;

struct Decoded {
  std::vector<std::string> lines;
  bool stopped = false;
  std::optional<std::string> error;
};

// Feeds `pieces` in order and finishes; stops at a line equal to `stop_at`.
Decoded Decode(const std::vector<std::string_view>& pieces, size_t max_line = LineDecoder::kMaxLine,
               std::string_view stop_at = "STOP") {
  Decoded out;
  LineDecoder dec(max_line);
  const LineDecoder::LineFn on_line = [&](std::string_view line) {
    out.lines.emplace_back(line);
    // False asks the decoder to stop. The line is already stored by then, so "STOP" itself appears
    // in the result.
    return line != stop_at;
  };
  for (std::string_view p : pieces) {
    auto more = dec.Feed(p, on_line);
    if (!more) {
      out.error = more.error().Message();
      return out;
    }
    if (!*more) {
      out.stopped = true;
      return out;
    }
  }
  // Delivers a last line that has no newline, such as "last" in "a\nlast".
  dec.Finish(on_line);
  return out;
}

TEST(LineDecoderTest, SameLinesWhateverTheChunkBoundaries) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"plain", "a\nbb\nccc\n", {"a", "bb", "ccc"}},          {"crlf", "a\r\nbb\r\n", {"a", "bb"}},
      {"empty lines kept", "\n\r\nx\n\n", {"", "", "x", ""}}, {"unterminated last line", "a\nlast", {"a", "last"}},
      {"unterminated with cr", "a\nlast\r", {"a", "last"}},   {"inner cr stays", "a\rb\n", {"a\rb"}},
      {"only cr before lf is dropped", "a\r\r\n", {"a\r"}},   {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& parts : Partitions(c.text)) {
      Decoded got = Decode(parts);
      ASSERT_FALSE(got.error);
      ASSERT_EQ(got.lines, c.want) << "pieces: " << parts.size();
    }
  }
}

TEST(LineDecoderTest, StopsWhenAsked) {
  for (const auto& parts : Partitions("a\nSTOP\nb\nc")) {
    Decoded got = Decode(parts);
    EXPECT_TRUE(got.stopped);
    ASSERT_EQ(got.lines, (std::vector<std::string>{"a", "STOP"}));
  }
}

// The bound counts a trailing CR but not the LF: "1234567\r" is 8 bytes and passes, "12345678\r"
// is 9 and fails.
TEST(LineDecoderTest, LineBound) {
  struct Case {
    const char* name;
    std::string text;
    bool fails;
  } cases[] = {
      {"at the bound", "12345678\nok\n", false},
      {"at the bound with cr", "1234567\r\nok\n", false},
      {"over the bound", "123456789\nok\n", true},
      {"cr counts", "12345678\r\nok\n", true},
      {"unterminated over the bound", "ok\n123456789", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& parts : Partitions(c.text)) {
      Decoded got = Decode(parts, 8);
      if (c.fails) {
        ASSERT_TRUE(got.error);
        ASSERT_EQ(*got.error, "line longer than 8 bytes");
      } else {
        ASSERT_FALSE(got.error);
        ASSERT_EQ(got.lines.back(), "ok");
      }
    }
  }
}

TEST(LineDecoderTest, StaysFailedAfterAnOverlongLine) {
  LineDecoder dec(4);
  const LineDecoder::LineFn keep = [](std::string_view) { return true; };
  ASSERT_FALSE(dec.Feed("12345", keep));
  // The newline would end the overlong line, but the failure is permanent, so "ok" is not accepted
  // as a fresh start.
  EXPECT_FALSE(dec.Feed("\nok\n", keep));
}

}  // namespace
}  // namespace dovrel::client
