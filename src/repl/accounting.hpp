// What the conversation costs and fills: the usage shown in the status line
// (credits of the period, refreshed by each answer and by /usage), the tokens
// counted in this conversation and the context gauge over the active
// model's window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "repl/context_gauge.hpp"
#include "repl/conversation.hpp"
#include "repl/messages.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

struct Accounting {
  /// An answer of `chat` ended with `delta`: its credits and tokens are
  /// counted and the gauge measured (a stream without a usage line tells nothing).
  void Counted(const api::UsageDelta& delta, const Conversation& chat);
  /// A fresh usage record (/usage).
  void OnUsage(const UsageMsg& fresh);
  /// The active model's context window in `catalogue`; nullopt when it gives none.
  static std::optional<std::int64_t> Window(const std::vector<api::Model>& catalogue, const Conversation& chat);
  /// Tokens `chat` in the project folder `cwd` fills, with `extra` about to be sent.
  std::int64_t Tokens(const Conversation& chat, std::string_view cwd, std::string_view extra) const;
  /// From kGaugeWarnPercent of `window` on, once per conversation: the
  /// notice that suggests /compact; nullopt otherwise.
  std::optional<std::string> SuggestCompact(std::int64_t window, const Conversation& chat, std::string_view cwd,
                                            const ui::Styles& s);
  /// The status line's tokens and gauge segments, each after `sep`.
  std::string Segments(std::optional<std::int64_t> window, const Conversation& chat, std::string_view cwd,
                       const ui::Styles& s, std::string_view sep) const;

  api::Usage usage;
  std::int64_t session_tokens = 0;  // prompt plus completion tokens counted in this conversation
  ContextGauge gauge;
};

}  // namespace dovrel::repl
