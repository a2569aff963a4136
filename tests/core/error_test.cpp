/*
 * Checks that wrapping an error adds text in front while its sentinel identity and typed payload
 * can still be found.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

struct Payload {
  int status;
};

TEST(ErrorTest, WrapKeepsMessageAndIdentity) {
  const Error sentinel = Error::Sentinel("not logged in");
  Error wrapped = Error::Wrap("outer", Error::Wrap("inner", sentinel));
  EXPECT_EQ(wrapped.Message(), "outer: inner: not logged in");
  EXPECT_TRUE(wrapped.Is(sentinel));
  // Identity, not text, decides: a second sentinel with the same words is a different error.
  EXPECT_FALSE(wrapped.Is(Error::Sentinel("not logged in")));
  EXPECT_FALSE(Error("not logged in").Is(sentinel));
}

TEST(ErrorTest, EmptyErrorIsNothing) {
  Error none;
  EXPECT_FALSE(Error("x").Is(none));
  EXPECT_FALSE(none.Is(none));
}

TEST(ErrorTest, PayloadFoundThroughWrapping) {
  Error e = Error::Wrap("call", Error::WithPayload("server returned HTTP 500", Payload{500}));
  ASSERT_NE(e.As<Payload>(), nullptr);
  EXPECT_EQ(e.As<Payload>()->status, 500);
  // The lookup goes by the stored type, so the int inside Payload is not found.
  EXPECT_EQ(e.As<int>(), nullptr);
}

}  // namespace
}  // namespace dovrel
