#include "history/local_time.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace dovrel::history {

using namespace std::chrono;

namespace {

// std::localtime hands out one shared buffer; the lock keeps two callers in
// this module from reading each other's result. (The standard's reentrant
// variants differ between POSIX and Windows.)
std::mutex localtime_mu;

local_seconds Civil(int y, int mo, int d, int h, int mi, int s) {
  return local_days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}} + hours{h} +
         minutes{mi} + seconds{s};
}

}  // namespace

LocalTime ToLocal(sys_seconds t) {
  const std::time_t tt = system_clock::to_time_t(t);
  std::tm tm{};
  {
    std::lock_guard lock(localtime_mu);
    const std::tm* p = std::localtime(&tt);
    if (p == nullptr) return {local_seconds{t.time_since_epoch()}, seconds{0}};
    tm = *p;
  }
  // A leap second (tm_sec 60) folds into the next minute, as clocks show it.
  const local_seconds civil =
      Civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, 0) + seconds{tm.tm_sec};
  return {civil, civil.time_since_epoch() - t.time_since_epoch()};
}

std::string FormatLocal(Time t) {
  const auto whole = floor<seconds>(t);
  // RFC 3339 offsets stop at minutes, but old zone rules have seconds
  // (Amsterdam was 0:19:32 ahead until 1937). The clock time is written for
  // the offset cut to minutes, so the text names the same instant.
  const auto offset = duration_cast<minutes>(ToLocal(whole).offset);
  const local_seconds civil{whole.time_since_epoch() + offset};
  const auto days = floor<std::chrono::days>(civil);
  const year_month_day date{days};
  const hh_mm_ss<seconds> clock{civil - days};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                clock.hours().count(), clock.minutes().count(), clock.seconds().count());
  if (const auto ns = (t - whole).count(); ns != 0) {
    std::string frac = fmt::format("{:09}", ns);
    frac.erase(frac.find_last_not_of('0') + 1);
    out += '.';
    out += frac;
  }
  const auto off = offset.count();
  if (off == 0) return out + 'Z';
  const auto abs = std::abs(off);
  return out + fmt::format("{}{:02}:{:02}", off < 0 ? '-' : '+', abs / 60, abs % 60);
}

std::string LocalStamp(Time t) {
  const local_seconds civil = ToLocal(floor<seconds>(t)).civil;
  const auto days = floor<std::chrono::days>(civil);
  const year_month_day date{days};
  const hh_mm_ss<seconds> clock{civil - days};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                     clock.minutes().count());
}

std::string FormatID(local_seconds civil) {
  const auto days = floor<std::chrono::days>(civil);
  const year_month_day date{days};
  const hh_mm_ss<seconds> clock{civil - days};
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                     clock.minutes().count(), clock.seconds().count());
}

std::optional<local_seconds> ParseID(std::string_view id) {
  if (id.size() != 15 || id[8] != '-') return std::nullopt;
  int v[6] = {};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  std::size_t pos = 0;
  for (int f = 0; f < 6; ++f) {
    if (pos == 8) ++pos;
    for (int k = 0; k < widths[f]; ++k, ++pos) {
      if (id[pos] < '0' || id[pos] > '9') return std::nullopt;
      v[f] = v[f] * 10 + (id[pos] - '0');
    }
  }
  const year_month_day date{year{v[0]} / month{static_cast<unsigned>(v[1])} / day{static_cast<unsigned>(v[2])}};
  if (!date.ok() || v[3] > 23 || v[4] > 59 || v[5] > 59) return std::nullopt;
  return Civil(v[0], v[1], v[2], v[3], v[4], v[5]);
}

}  // namespace dovrel::history
