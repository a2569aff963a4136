// Values fixed when the program is built, never read from configuration.
#pragma once

#include <string_view>

namespace dovrel::config {

inline constexpr std::string_view kBuildVersion = "0.3.1";
inline constexpr std::string_view kBuildCommit = "local";
inline constexpr std::string_view kBuildDate = "2026-11-11";
/// The service's base URL unless `api_url` or DOVREL_API_URL says otherwise.
inline constexpr std::string_view kDefaultApiurl = "https://api.dovrel.dev";

}  // namespace dovrel::config
