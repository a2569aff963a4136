/*
 * Checks that `FitAnswer` returns the part of a piece that still fits below `kMaxAnswerBytes`,
 * given how many bytes are already kept, without splitting a UTF-8 character.
 */
#include "client/answer_limit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dovrel::client {
namespace {

// With 3 bytes left, two 2-byte characters give one, and the last byte stays unused. A count
// already past the limit must give nothing; a plain unsigned subtraction would wrap to a huge
// room.
TEST(FitAnswerTest, KeepsWholePiecesUntilTheLimitThenCutsAtACharacter) {
  const std::string e_acute = "\xC3\xA9";  // two bytes
  const struct {
    const char* name;
    size_t kept;
    std::string piece;
    std::string want;
  } cases[] = {
      {"room to spare", 0, "hello", "hello"},
      {"exactly fills", kMaxAnswerBytes - 5, "hello", "hello"},
      {"cut in ASCII", kMaxAnswerBytes - 3, "hello", "hel"},
      {"cut before a character that does not fit", kMaxAnswerBytes - 1, e_acute, ""},
      {"cut after a whole character", kMaxAnswerBytes - 3, e_acute + e_acute, e_acute},
      {"nothing once full", kMaxAnswerBytes, "more", ""},
      {"nothing past full", kMaxAnswerBytes + 10, "more", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitAnswer(c.kept, c.piece), c.want);
  }
}

}  // namespace
}  // namespace dovrel::client
