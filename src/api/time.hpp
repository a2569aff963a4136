// Points in time as the service writes them: RFC 3339 texts such as
// "2026-11-11T09:30:00Z" or "2026-11-11T10:30:00.25+01:00". Inside the
// program a time is a UTC point with nanosecond resolution; the zone offset
// of a text is applied on reading and "Z" is written back.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::api {

/// A UTC point in time. The default value (the Unix epoch) is the zero time
/// of a record whose time member was missing.
using Time = std::chrono::sys_time<std::chrono::nanoseconds>;

/// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)". A fraction longer
/// than nine digits is cut to nanoseconds. Instants the nanosecond clock
/// cannot hold (before 1677-09-21, after 2262-04-11) are an error rather than
/// a wrapped value; the date as written may lie a day beyond them.
Result<Time> ParseTime(std::string_view text);

/// Writes the time in UTC with "Z"; the fraction of the second is written
/// only when it is not zero, without trailing zeros.
std::string FormatTime(Time t);

}  // namespace dovrel::api
