// Values fixed when the program is built, never read from configuration:
// the version is the build's project version, the commit and date are the
// build's own (build.cpp, from CMakeLists.txt).
#pragma once

#include <string_view>

namespace dovrel::config {

extern const std::string_view kBuildVersion;
extern const std::string_view kBuildCommit;  // short hash, or "local" outside a git checkout
extern const std::string_view kBuildDate;    // YYYY-MM-DD (UTC; SOURCE_DATE_EPOCH when set)
/// The service's base URL unless `api_url` or DOVREL_API_URL says otherwise.
inline constexpr std::string_view kDefaultApiUrl = "https://api.dovrel.dev";

}  // namespace dovrel::config
