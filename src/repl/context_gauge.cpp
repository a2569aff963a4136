#include "repl/context_gauge.hpp"

#include <fmt/format.h>

namespace dovrel::repl {
namespace {

std::int64_t Tokens(std::size_t bytes) {
  return static_cast<std::int64_t>((bytes + kBytesPerToken - 1) / kBytesPerToken);
}

}  // namespace

void ContextGauge::Measured(const api::UsageDelta& usage, const Conversation& chat) {
  const std::int64_t counted = usage.prompt_tokens + usage.completion_tokens;
  if (counted <= 0) return;  // a stream without a usage line tells nothing
  session = chat.session_id;
  messages = chat.history.size();
  tokens = counted;
}

std::int64_t ContextGauge::Estimate(const Conversation& chat, std::string_view extra, std::size_t system_bytes) const {
  const auto& history = chat.history;
  const bool counted = messages > 0 && messages <= history.size() && session == chat.session_id;
  std::size_t bytes = extra.size();
  for (std::size_t i = counted ? messages : 0; i < history.size(); ++i) bytes += history[i].content.size();
  if (!counted) bytes += system_bytes;
  return (counted ? tokens : 0) + Tokens(bytes);
}

std::optional<std::int64_t> ContextWindowOf(const std::vector<api::Model>& catalogue, std::string_view model) {
  for (const api::Model& m : catalogue) {
    if (m.alias == model) return m.context_window > 0 ? std::optional(m.context_window) : std::nullopt;
  }
  return std::nullopt;
}

int ContextPercent(std::int64_t tokens, std::int64_t window) {
  if (window <= 0 || tokens <= 0) return 0;
  return static_cast<int>(tokens * 100 / window);
}

bool ClearlyExceeds(std::int64_t tokens, std::int64_t window) {
  // A few bytes per token is right to within a tenth for prose and code
  // alike; a request within that margin goes, and the service decides.
  return window > 0 && tokens > window + window / 10;
}

std::string GaugeSegment(int percent, const ui::Styles& s) {
  const std::string text = fmt::format("◔ {}% ctx", percent);
  return percent >= kGaugeWarnPercent ? s.warning.Render(text) : s.muted.Render(text);
}

}  // namespace dovrel::repl
