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
      .APIURL = std::string(defaultAPIURL),
      .Model = "deepseek-chat",
      .Theme = "dovrel",
      .Mode = "ask",
      .Intro = true,
      .NerdFont = false,
      .Render = false,
      .RPC = {.Enabled = true, .Private = true},
      .Background = "auto",
      .Network = {},
      .PasteChipLines = 10,
      .PasteChipChars = 1000,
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
    cfg.APIURL = url;
  }
  if (const char* no_anim = std::getenv("DOVREL_NO_ANIM"); no_anim != nullptr && *no_anim != '\0') {
    cfg.Intro = false;
  }
  for (const auto& [alias, id] : modelAliases) {
    if (cfg.Model == alias) {
      cfg.Model = std::string(id);
      break;
    }
  }
}

Result<> Validate(const Config& cfg) {
  if (!MatchesModelPattern(cfg.Model)) {
    return Fail(fmt::format("config: invalid model {}", QuoteShort(cfg.Model)));
  }
  if (std::find(modes.begin(), modes.end(), cfg.Mode) == modes.end()) {
    return Fail(fmt::format("config: unknown mode {} (available: [{}])", QuoteShort(cfg.Mode),
                            fmt::join(modes, " ")));
  }
  if (cfg.APIURL.empty()) return Fail("config: api_url must not be empty");
  if (std::find(backgrounds.begin(), backgrounds.end(), cfg.Background) == backgrounds.end()) {
    return Fail(fmt::format("config: unknown background {} (available: [{}])", QuoteShort(cfg.Background),
                            fmt::join(backgrounds, " ")));
  }
  const std::pair<std::string_view, int64_t> limits[] = {
      {"connect_timeout", cfg.Network.ConnectTimeout},
      {"request_timeout", cfg.Network.RequestTimeout},
      {"idle_timeout", cfg.Network.IdleTimeout},
  };
  for (const auto& [key, seconds] : limits) {
    if (seconds < 0) return Fail(fmt::format("config: network.{} must not be negative", key));
  }
  for (const auto& [key, count] : {std::pair<std::string_view, int64_t>{"paste_chip_lines", cfg.PasteChipLines},
                                   std::pair<std::string_view, int64_t>{"paste_chip_chars", cfg.PasteChipChars}}) {
    if (count < 0) return Fail(fmt::format("config: {} must not be negative", key));
  }
  return {};
}

}  // namespace dovrel::config
