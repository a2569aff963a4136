/*
 * Supplies the built-in settings, lays environment overrides and model aliases over a Config, and
 * checks the values. The functions share no state; ApplyEnv changes the Config it is given, while
 * Validate only reads it and stops at the first bad value, so a message names one problem at a
 * time. Validate looks up no alias: one still standing in the model field is judged by the pattern
 * like any other name.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

#include "config/build.hpp"
#include "config/internal.hpp"
#include "core/quote.hpp"
#include "platform/terminal_info.hpp"

namespace dovrel::config {

Config Default() {
  return Config{
      .api_url = std::string(kDefaultApiUrl),
      .model = "deepseek-chat",
      .theme = "dovrel",
      .mode = "ask",
      .intro = true,
      .nerd_font = false,
      .render = false,
      .rpc = {.enabled = true, .is_private = true},
      .background = "auto",
      .network = {},
      .notify_after = 10,
      .notify_command = "",
      .type_ahead = false,
      .plain = false,
      .paste_chip_lines = 10,
      .paste_chip_chars = 1000,
  };
}

// The size test comes first, so an empty name never reaches model[0]. "deepseek-chat" passes with
// 13 characters; "Bad" fails on its capital, and "-x" because a mark may not come first.
bool MatchesModelPattern(std::string_view model) {
  auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (model.size() < 2 || model.size() > 64 || !lower_or_digit(model[0])) return false;
  return std::all_of(model.begin() + 1, model.end(),
                     [&](char c) { return lower_or_digit(c) || c == '.' || c == '_' || c == '/' || c == '-'; });
}

void ApplyEnv(Config& cfg) {
  // A variable that is set but empty counts as unset and leaves the earlier value in place.
  if (auto url = platform::GetEnv("DOVREL_API_URL"); url && !url->empty()) cfg.api_url = std::move(*url);
  // Any non-empty value turns the intro off, even "0"; nothing here can turn it on.
  if (auto no_anim = platform::GetEnv("DOVREL_NO_ANIM"); no_anim && !no_anim->empty()) cfg.intro = false;
  for (const auto& [alias, id] : kModelAliases) {
    if (cfg.model == alias) {
      // The loop must stop after a replacement, since it compares against the field just changed:
      // an id equal to a later alias would be replaced again.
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
  if (cfg.api_url.empty()) return Fail("config: api_url must not be empty");
  if (cfg.notify_after < 0)
    return Fail(fmt::format("config: notify_after must not be negative (got {})", cfg.notify_after));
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
    // Zero passes, and so does exactly kMaxNetworkSeconds.
    if (seconds < 0) return Fail(fmt::format("config: network.{} must not be negative", key));
    // Kept as milliseconds later; far past any wait anyone means.
    if (seconds > kMaxNetworkSeconds) {
      return Fail(fmt::format("config: network.{} must be at most {} (a year in seconds)", key, kMaxNetworkSeconds));
    }
  }
  // These counts have a lower bound only, and zero is accepted.
  for (const auto& [key, count] : {std::pair<std::string_view, int64_t>{"paste_chip_lines", cfg.paste_chip_lines},
                                   std::pair<std::string_view, int64_t>{"paste_chip_chars", cfg.paste_chip_chars}}) {
    if (count < 0) return Fail(fmt::format("config: {} must not be negative", key));
  }
  return {};
}

}  // namespace dovrel::config
