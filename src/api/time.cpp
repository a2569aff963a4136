/*
 * Converts between timestamp text and the UTC nanosecond clock. Reading moves one cursor from left
 * to right through date, clock, optional fraction and zone, and any text left over is an error.
 * Ranges are checked only after the whole text has the right shape, and the zone offset is then
 * subtracted to reach UTC. Writing splits the instant into a calendar day and the time since its
 * midnight.
 */
#include "api/time.hpp"

#include <fmt/format.h>

#include <optional>

#include "core/quote.hpp"

namespace dovrel::api {
namespace {

using namespace std::chrono;

// A cursor over the text; every reader consumes on success only.
struct Scanner {
  std::string_view s;
  size_t pos = 0;

  // Takes exactly `n` digits, so "7" is no two-digit month. On failure `pos` stays put; `n` is 2
  // or 4 here, which keeps `v` well inside an int.
  std::optional<int> Digits(size_t n) {
    if (pos + n > s.size()) return std::nullopt;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = s[pos + i];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    pos += n;
    return v;
  }

  bool Literal(char c) {
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  bool OneOf(char a, char b) { return Literal(a) || Literal(b); }
  bool AtEnd() const { return pos == s.size(); }
};

// Nanoseconds of a fraction after the dot; digits beyond the ninth are dropped.
std::optional<nanoseconds> Fraction(Scanner& sc) {
  size_t start = sc.pos;
  int64_t ns = 0;
  int used = 0;
  while (sc.pos < sc.s.size() && sc.s[sc.pos] >= '0' && sc.s[sc.pos] <= '9') {
    if (used < 9) {
      ns = ns * 10 + (sc.s[sc.pos] - '0');
      ++used;
    }
    // Digits past the ninth still move the cursor, otherwise the zone reader would meet them.
    ++sc.pos;
  }
  if (sc.pos == start) return std::nullopt;
  // Scales to nine places: ".25" gives 25 with two digits used, then seven zeros make 250000000
  // ns.
  for (; used < 9; ++used) ns *= 10;
  return nanoseconds(ns);
}

// Offset east of UTC; nullopt when the zone is malformed.
std::optional<minutes> Zone(Scanner& sc) {
  if (sc.OneOf('Z', 'z')) return minutes(0);
  int sign = sc.Literal('+') ? 1 : sc.Literal('-') ? -1 : 0;
  if (sign == 0) return std::nullopt;
  auto hh = sc.Digits(2);
  if (!hh || !sc.Literal(':')) return std::nullopt;
  auto mm = sc.Digits(2);
  if (!mm || *hh > 23 || *mm > 59) return std::nullopt;
  return minutes(sign * (*hh * 60 + *mm));
}

}  // namespace

Result<Time> ParseTime(std::string_view text) {
  auto bad = [&](std::string_view why) { return Fail(fmt::format("parsing time {}: {}", QuoteShort(text), why)); };
  Scanner sc{text};
  auto y = sc.Digits(4);
  if (!y || !sc.Literal('-')) return bad("bad date");
  auto mo = sc.Digits(2);
  if (!mo || !sc.Literal('-')) return bad("bad date");
  auto d = sc.Digits(2);
  if (!d || !sc.OneOf('T', 't')) return bad("bad date");
  auto h = sc.Digits(2);
  if (!h || !sc.Literal(':')) return bad("bad clock time");
  auto mi = sc.Digits(2);
  if (!mi || !sc.Literal(':')) return bad("bad clock time");
  auto s = sc.Digits(2);
  if (!s) return bad("bad clock time");
  nanoseconds frac{0};
  if (sc.Literal('.')) {
    auto f = Fraction(sc);
    if (!f) return bad("bad fraction of a second");
    frac = *f;
  }
  auto zone = Zone(sc);
  if (!zone || !sc.AtEnd()) return bad("bad zone offset");

  year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
  // Field widths alone let month 13 or 30 February through; this stops them before the conversion
  // to days.
  if (!date.ok()) return bad("day out of range");
  if (*h > 23 || *mi > 59 || *s > 59) return bad("clock time out of range");
  // sys_time<nanoseconds> spans 1677-09-21T00:12:43Z to 2262-04-11T23:47:16Z.
  // The instant is what must fit, not the local date: 2261-12-31T23:30Z
  // reads 2262-01-01T00:30+01:00 in Amsterdam. Whole seconds cannot overflow.
  const sys_seconds at = sys_days{date} + hours(*h) + minutes(*mi) + seconds(*s) - *zone;
  // Both edge seconds are refused as a whole, so adding a fraction below one second cannot
  // overflow.
  if (at <= floor<seconds>(Time::min()) || at >= floor<seconds>(Time::max())) return bad("out of range");
  return Time{at} + frac;
}

std::string FormatTime(Time t) {
  // Floor, not truncation, keeps the time of day non-negative before 1970: one second before the
  // epoch is 1969-12-31 at 23:59:59.
  sys_days days = floor<std::chrono::days>(t);
  year_month_day date{days};
  hh_mm_ss<nanoseconds> clock{t - days};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                clock.hours().count(), clock.minutes().count(), clock.seconds().count());
  if (auto ns = clock.subseconds().count(); ns != 0) {
    std::string frac = fmt::format("{:09}", ns);
    // 250000000 becomes "25"; the non-zero test above guarantees a digit to keep.
    frac.erase(frac.find_last_not_of('0') + 1);
    out += '.';
    out += frac;
  }
  out += 'Z';
  return out;
}

}  // namespace dovrel::api
