/*
 * Pins down how the service's records are read from JSON and written back. Decode gives either a
 * value or an error, so the tests assert success before they look inside. Encode's output is
 * mostly compared as whole strings, which makes member order, left-out members and the time format
 * part of what is checked. The later tests cover malformed input, integer range and text after the
 * first value.
 */
#include "api/records.hpp"

#include <gtest/gtest.h>

namespace dovrel::api {
namespace {

using namespace std::chrono;

// Missing strings read as empty and a missing time as an empty optional. The nested "unknown"
// member must be skipped without an error.
TEST(RecordsTest, MeWithoutOptionalMembersReadsEmpty) {
  auto me = Decode<Me>(R"({"id":"u1","handle":"ada","plan":{"id":"p","name":"pro","credits":500,
      "rpm":60,"models":["a","b"]},"unknown":{"deep":[1,2]}})");
  ASSERT_TRUE(me.has_value()) << me.error().Message();
  EXPECT_EQ(me->id, "u1");
  EXPECT_EQ(me->handle, "ada");
  EXPECT_EQ(me->email, "");
  EXPECT_FALSE(me->plan_expires_at.has_value());
  EXPECT_EQ(me->site_url, "");
  EXPECT_EQ(me->plan.name, "pro");
  EXPECT_EQ(me->plan.credits, 500);
  EXPECT_EQ(me->plan.rpm, 60);
  EXPECT_EQ(me->plan.models, (std::vector<std::string>{"a", "b"}));
}

TEST(RecordsTest, PlanExpiryNullOrPresent) {
  // An explicit null has to be accepted like a missing member, for a string as well as for the
  // time.
  auto none = Decode<Me>(R"({"id":"u1","plan_expires_at":null,"email":null})");
  ASSERT_TRUE(none.has_value()) << none.error().Message();
  EXPECT_FALSE(none->plan_expires_at.has_value());

  auto some = Decode<Me>(R"({"plan_expires_at":"2026-12-01T00:00:00+02:00"})");
  ASSERT_TRUE(some.has_value()) << some.error().Message();
  ASSERT_TRUE(some->plan_expires_at.has_value());
  // Times are written in UTC: midnight on 1 December at +02:00 is 22:00 on 30 November.
  EXPECT_EQ(FormatTime(*some->plan_expires_at), "2026-11-30T22:00:00Z");
}

// id, handle and plan are written even when empty, while email, plan_expires_at and site_url
// appear only once set. When set they take fixed places among the others, not the end.
TEST(RecordsTest, MeOmitsEmptyMembersOnWriting) {
  Me me;
  me.id = "u1";
  EXPECT_EQ(Encode(me), R"({"id":"u1","handle":"","plan":{"id":"","name":"","credits":0,"rpm":0,"models":[]}})");
  me.email = "a@b.c";
  me.site_url = "https://x";
  me.plan_expires_at = Time{sys_days{2026y / 12 / 1}};
  EXPECT_EQ(Encode(me), R"({"id":"u1","handle":"","email":"a@b.c","plan":{"id":"","name":"",)"
                        R"("credits":0,"rpm":0,"models":[]},"plan_expires_at":"2026-12-01T00:00:00Z",)"
                        R"("site_url":"https://x"})");
}

// The first model is allowed but says nothing of being available, and that must count as not
// available; being allowed is not enough for Usable.
TEST(RecordsTest, ModelWithoutAvailableIsNotUsable) {
  auto models = Decode<std::vector<Model>>(
      R"([{"alias":"m1","allowed":true,"cost_multiplier":1.5,"context_window":128000},
          {"alias":"m2","allowed":true,"available":true}])");
  ASSERT_TRUE(models.has_value()) << models.error().Message();
  ASSERT_EQ(models->size(), 2u);
  EXPECT_EQ((*models)[0].alias, "m1");
  EXPECT_FALSE((*models)[0].Usable());
  EXPECT_DOUBLE_EQ((*models)[0].cost_multiplier, 1.5);
  EXPECT_EQ((*models)[0].context_window, 128000);
  EXPECT_TRUE((*models)[1].Usable());
}

TEST(RecordsTest, TokenResponseAlwaysWritesAllMembers) {
  // A default time is the epoch and is still written, unlike the optional expiry in Me.
  EXPECT_EQ(Encode(TokenResponse{}), R"({"access_token":"","refresh_token":"","expires_at":"1970-01-01T00:00:00Z"})");
  // The five milliseconds make the final comparison fail if writing or reading drops fractions of
  // a second.
  TokenResponse tok{"a", "r", Time{sys_days{2026y / 11 / 11}} + milliseconds(5)};
  auto back = Decode<TokenResponse>(Encode(tok));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->access_token, "a");
  EXPECT_EQ(back->refresh_token, "r");
  EXPECT_EQ(back->expires_at, tok.expires_at);
}

TEST(RecordsTest, UsageEventAndErrorEnvelope) {
  auto ev = Decode<UsageEvent>(R"({"dovrel":{"prompt_tokens":10,"completion_tokens":20,"credits":3,"credits_used":40,)"
                               R"("credits_total":500}})");
  ASSERT_TRUE(ev.has_value());
  EXPECT_EQ(ev->dovrel.prompt_tokens, 10);
  EXPECT_EQ(ev->dovrel.completion_tokens, 20);
  EXPECT_EQ(ev->dovrel.credits, 3);
  EXPECT_EQ(ev->dovrel.credits_used, 40);
  EXPECT_EQ(ev->dovrel.credits_total, 500);
  // Only the opening is checked, so the order of the inner members is not pinned here.
  EXPECT_TRUE(Encode(*ev).starts_with(R"({"dovrel")"));

  auto body = Decode<ErrorBody>(R"({"error":{"code":"rate_limited","message":"slow down"}})");
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->error.code, "rate_limited");
  EXPECT_EQ(body->error.message, "slow down");
}

TEST(RecordsTest, UsageRoundTrip) {
  // The values are matched by position, so reordering the members of Usage breaks this line or
  // changes its meaning.
  Usage u{"pro", "Nov 2026", 40, 500, 460, Time{sys_days{2026y / 12 / 1}}, 60};
  EXPECT_EQ(Encode(u), R"({"plan":"pro","period":"Nov 2026","credits_used":40,"credits_total":500,)"
                       R"("credits_remaining":460,"resets_at":"2026-12-01T00:00:00Z","rpm":60})");
  auto back = Decode<Usage>(Encode(u));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->resets_at, u.resets_at);
  EXPECT_EQ(back->credits_remaining, 460);

  // This document type sorts its keys, so reading back must go by name and not by order.
  nlohmann::json sorted = u;  // the unordered document type converts too
  EXPECT_EQ(sorted.get<Usage>().rpm, 60);
  EXPECT_EQ(sorted.get<Usage>().resets_at, u.resets_at);
}

// Bad input must come back as an error value, not an exception. The message has to say something,
// but without the "[json.exception" prefix that nlohmann puts on its own texts.
TEST(RecordsTest, DecodeErrors) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"not json", "<html>"},
      {"wrong type", R"({"id":5})"},
      {"array for object", "[1]"},
      {"bad time", R"({"plan_expires_at":"tomorrow"})"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Decode<Me>(c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_FALSE(got.error().Message().starts_with("[json.exception")) << got.error().Message();
    EXPECT_FALSE(got.error().Message().empty());
  }
}

// The double bounds are not symmetric: -2^63 is exactly INT64_MIN and fits, while 2^63 is one past
// INT64_MAX, which no double can hold exactly. An upper check on doubles must therefore exclude
// 2^63 itself. A number in quotes is not converted.
TEST(RecordsTest, IntegersFromTheServiceAreRangeChecked) {
  struct Case {
    const char* rpm;              // the JSON text of the member
    std::optional<int64_t> want;  // nullopt: an error
  } cases[] = {
      {"60", 60},
      {"60.9", 60},  // a fraction is cut off
      {"-3", -3},
      {"1e111", std::nullopt},
      {"-1e111", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},    // one past, read as unsigned
      {"9.2233720368547758e18", std::nullopt},  // 2^63 as a double
      {"-9.2233720368547758e18", INT64_MIN},
      {"18446744073709551615", std::nullopt},
      {"\"60\"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rpm);
    auto got = Decode<Usage>(std::string(R"({"rpm":)") + c.rpm + "}");
    // Compares success with expectation first, so the value is read only when both sides have one.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << (got ? "" : got.error().Message());
    if (c.want) {
      EXPECT_EQ(got->rpm, *c.want);
    }
  }
}

// Text after the first complete value is ignored, even on a new line. The members missing from
// that value are no error either.
TEST(RecordsTest, DecodeReadsOnlyTheFirstValue) {
  auto tok = Decode<TokenResponse>(R"({"refresh_token":"r"}
trailing text)");
  ASSERT_TRUE(tok.has_value()) << tok.error().Message();
  EXPECT_EQ(tok->refresh_token, "r");
}

}  // namespace
}  // namespace dovrel::api
