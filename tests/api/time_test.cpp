#include "api/time.hpp"

#include <gtest/gtest.h>

namespace dovrel::api {
namespace {

using namespace std::chrono;

// Summed in seconds before the nanosecond conversion: midnight of the first
// day the clock holds (1677-09-21) lies before its first instant, so
// converting the day alone would overflow.
Time At(int y, unsigned mo, unsigned d, int h, int mi, int s, int64_t ns = 0) {
  const sys_seconds at = sys_days{year(y) / month(mo) / day(d)} + hours(h) + minutes(mi) + seconds(s);
  return Time{at} + nanoseconds(ns);
}

TEST(TimeTest, ParsesZonesAndFractions) {
  struct Case {
    const char* text;
    Time want;
  } cases[] = {
      {"2026-11-11T09:30:00Z", At(2026, 11, 11, 9, 30, 0)},
      {"2026-11-11t09:30:00z", At(2026, 11, 11, 9, 30, 0)},
      {"2026-11-11T10:30:00+01:00", At(2026, 11, 11, 9, 30, 0)},
      {"2026-11-11T04:00:00-05:30", At(2026, 11, 11, 9, 30, 0)},
      {"2026-01-01T00:30:00+01:00", At(2025, 12, 31, 23, 30, 0)},
      {"2026-11-11T09:30:00.5Z", At(2026, 11, 11, 9, 30, 0, 500'000'000)},
      {"2026-11-11T09:30:00.000000001Z", At(2026, 11, 11, 9, 30, 0, 1)},
      {"2026-11-11T09:30:00.1234567891234Z", At(2026, 11, 11, 9, 30, 0, 123'456'789)},
      {"2024-02-29T23:59:59Z", At(2024, 2, 29, 23, 59, 59)},
      // Near the ends of the nanosecond clock the instant counts, not the
      // date as written: a local time east of UTC may be a year later.
      {"2262-01-01T00:59:59.999999999+01:00", At(2261, 12, 31, 23, 59, 59, 999'999'999)},
      {"2262-04-11T23:47:15Z", At(2262, 4, 11, 23, 47, 15)},
      {"1677-09-20T23:59:00-01:00", At(1677, 9, 21, 0, 59, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseTime(c.text);
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(TimeTest, RejectsMalformedTexts) {
  const char* cases[] = {
      "",
      "2026-11-11",
      "2026-11-11T09:30Z",
      "2026-11-11 09:30:00Z",
      "2026-11-11T09:30:00",
      "2026-11-11T09:30:00+0100",
      "2026-11-11T09:30:00.Z",
      "2026-13-11T09:30:00Z",
      "2025-02-29T09:30:00Z",
      "2026-11-11T24:00:00Z",
      "2026-11-11T09:60:00Z",
      "2026-11-11T09:30:00Zjunk",
      "0001-01-01T00:00:00Z",
      "2262-04-11T23:47:17Z",  // past the last nanosecond instant
      "2262-04-12T00:00:00Z",
      "1677-09-21T00:12:43Z",  // before the first one
      "1677-09-21T01:00:00+01:00",
      "9999-12-31T23:59:59Z",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto got = ParseTime(text);
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().Message().starts_with("parsing time \"")) << got.error().Message();
  }
}

TEST(TimeTest, WritesFractionOnlyWhenNotZero) {
  struct Case {
    Time t;
    const char* want;
  } cases[] = {
      {At(2026, 11, 11, 9, 30, 0), "2026-11-11T09:30:00Z"},
      {At(2026, 11, 11, 9, 30, 0, 250'000'000), "2026-11-11T09:30:00.25Z"},
      {At(2026, 11, 11, 9, 30, 0, 1), "2026-11-11T09:30:00.000000001Z"},
      {At(1999, 1, 2, 3, 4, 5), "1999-01-02T03:04:05Z"},
      {Time{}, "1970-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FormatTime(c.t), c.want);
    EXPECT_EQ(ParseTime(c.want).value(), c.t);
  }
}

}  // namespace
}  // namespace dovrel::api
