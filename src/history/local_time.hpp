// Wall-clock time in the local zone, for conversation ids and the "updated"
// stamp of saved files. Internal to history.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "history/history.hpp"

namespace dovrel::history {

/// What a clock on the wall shows at `t`, and how far the local zone then
/// is east of UTC.
struct LocalTime {
  std::chrono::local_seconds civil;
  std::chrono::seconds offset;
};

LocalTime ToLocal(std::chrono::sys_seconds t);

/// RFC 3339 with the local offset ("Z" when it is zero) and the fraction of
/// the second without trailing zeros: "2026-03-05T14:07:09.5+01:00".
std::string FormatLocal(Time t);

/// YYYYMMDD-HHMMSS.
std::string FormatID(std::chrono::local_seconds civil);
/// The wall-clock time an id names; nullopt when `id` is not of that form.
std::optional<std::chrono::local_seconds> ParseID(std::string_view id);

}  // namespace dovrel::history
