#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdlib>

#include "config/build.hpp"
#include "config/internal.hpp"
#include "core/quote.hpp"

namespace dovrel::config {

Config Default() {
  return Config{
      .apiurl = std::string(kDefaultApiurl),
      .model = "deepseek-chat",
      .theme = "dovrel",
      .mode = "ask",
      .intro = true,
      .nerd_font = false,
      .render = false,
      .rpc = {.enabled = true, .is_private = true},
      .background = "auto",
      .network = {},
  };
}

bool MatchesModelPattern(std::string_view model) {
  auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (model.size() < 2 || model.size() > 64 || !lower_or_digit(model[0])) return false;
  return std::all_of(model.begin() + 1, model.end(), [&](char c) {
    return lower_or_digit(c) || c == '.' || c == '_' || c == '/' || c == '-';
  });
}

void ApplyEnv(Config& cfg) {
  if (const char* url = std::getenv("DOVREL_API_URL"); url != nullptr && *url != '\0') {
    cfg.apiurl = url;
  }
  if (const char* no_anim = std::getenv("DOVREL_NO_ANIM"); no_anim != nullptr && *no_anim != '\0') {
    cfg.intro = false;
  }
  for (const auto& [alias, id] : kModelAliases) {
    if (cfg.model == alias) {
      cfg.model = std::string(id);
      break;
    }
  }
}

Result<> Validate(const Config& cfg) {
  if (!MatchesModelPattern(cfg.model)) {
    return Fail(fmt::format("config: invalid model {}", QuoteShort(cfg.model)));
  }
  if (std::find(kModes.begin(), kModes.end(), cfg.mode) == kModes.end()) {
    return Fail(fmt::format("config: unknown mode {} (available: [{}])", QuoteShort(cfg.mode), fmt::join(kModes, " ")));
  }
  if (cfg.apiurl.empty()) return Fail("config: api_url must not be empty");
  if (std::find(kBackgrounds.begin(), kBackgrounds.end(), cfg.background) == kBackgrounds.end()) {
    return Fail(fmt::format("config: unknown background {} (available: [{}])", QuoteShort(cfg.background),
                            fmt::join(kBackgrounds, " ")));
  }
  const std::pair<std::string_view, int64_t> limits[] = {
      {"connect_timeout", cfg.network.connect_timeout},
      {"request_timeout", cfg.network.request_timeout},
      {"idle_timeout", cfg.network.idle_timeout},
  };
  for (const auto& [key, seconds] : limits) {
    if (seconds < 0) return Fail(fmt::format("config: network.{} must not be negative", key));
  }
  return {};
}

}  // namespace dovrel::config
