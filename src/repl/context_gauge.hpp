// How much of the model's context window the conversation fills, for the
// status line and for refusing a request the service would refuse anyway.
// Exact only right after a usage line (its prompt and completion tokens are
// the conversation as the service counted it); text added since is
// estimated at a few bytes per token until the next usage line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "repl/conversation.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// Bytes of text taken for one token until the service counts them.
inline constexpr std::int64_t kBytesPerToken = 4;
/// From this share on the gauge warns and /compact is suggested.
inline constexpr int kGaugeWarnPercent = 80;

struct ContextGauge {
  /// The last usage line: the first `messages` messages of conversation
  /// `session` came to `tokens` (prompt plus completion). Nothing known
  /// while `messages` is 0.
  std::string session;
  std::size_t messages = 0;
  std::int64_t tokens = 0;
  /// The conversation for which /compact was suggested (once each).
  std::string suggested_for;

  /// A usage line ended a turn of `chat` (with that turn's answer in it).
  void Measured(const api::UsageDelta& usage, const Conversation& chat);
  /// Tokens of `chat` plus `extra` (a request about to go out) and the
  /// system prompt's `system_bytes`: the last count and an estimate of the
  /// rest, or all estimated when the conversation is no longer the one
  /// counted (a new, resumed or compacted one).
  std::int64_t Estimate(const Conversation& chat, std::string_view extra, std::size_t system_bytes) const;
};

/// The context window of `model` in `catalogue`; nullopt when the catalogue
/// does not give one (then no gauge is shown and nothing is refused).
std::optional<std::int64_t> ContextWindowOf(const std::vector<api::Model>& catalogue, std::string_view model);

/// Whole percent of `window` that `tokens` fill (may exceed 100).
int ContextPercent(std::int64_t tokens, std::int64_t window);

/// A request of `tokens` would clearly not fit: above the window by more
/// than the estimate's own margin of error.
bool ClearlyExceeds(std::int64_t tokens, std::int64_t window);

/// The status line's segment: "◔ 42% ctx", in `Muted`, in `Warning` from 80 %.
std::string GaugeSegment(int percent, const ui::Styles& s);

}  // namespace dovrel::repl
