/*
 * Keeps the credit and token figures behind the status line and the notice that suggests
 * compacting. Credits arrive by two routes: the end of an answer updates just the credit fields, a
 * fetched record replaces them all. Tokens is the one estimate behind both the notice and the
 * gauge segment, so both give the same percentage for the same conversation and window.
 */
#include "repl/accounting.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "prompt/system_prompt.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {

void Accounting::Counted(const api::UsageDelta& delta, const Conversation& chat) {
  // A total of zero means no usage came with the answer, so the last known figures stay.
  if (delta.credits_total > 0) {
    usage.credits_used = delta.credits_used;
    usage.credits_total = delta.credits_total;
    // Use can pass the total: 120 of 100 leaves 0, not -20.
    usage.credits_remaining = std::max<std::int64_t>(0, delta.credits_total - delta.credits_used);
    session_tokens += delta.prompt_tokens + delta.completion_tokens;
  }
  gauge.Measured(delta, chat);
}

void Accounting::OnUsage(const UsageMsg& fresh) {
  usage = api::Usage{fresh.plan,      fresh.period, fresh.credits_used, fresh.credits_total, fresh.credits_remaining,
                     fresh.resets_at, fresh.rpm};
}

std::optional<std::int64_t> Accounting::Window(const std::vector<api::Model>& catalogue, const Conversation& chat) {
  return ContextWindowOf(catalogue, chat.model_name);
}

std::int64_t Accounting::Tokens(const Conversation& chat, std::string_view cwd, std::string_view extra) const {
  // The system prompt isn't part of the stored conversation, so its size in bytes is passed
  // separately.
  return gauge.Estimate(chat, extra, prompt::SystemPrompt(chat.model_name, cwd).size());
}

std::optional<std::string> Accounting::SuggestCompact(std::int64_t window, const Conversation& chat,
                                                      std::string_view cwd, const ui::Styles& s) {
  if (gauge.suggested_for == chat.session_id) return std::nullopt;
  const int percent = ContextPercent(Tokens(chat, cwd, ""), window);
  // Returning before the mark is set lets a later, fuller call still warn.
  if (percent < kGaugeWarnPercent) return std::nullopt;
  gauge.suggested_for = chat.session_id;  // once per conversation
  return s.warning.Render(fmt::format("context {}% full", percent)) +
         s.muted.Render(" · /compact summarises the conversation");
}

std::string Accounting::Segments(std::optional<std::int64_t> window, const Conversation& chat, std::string_view cwd,
                                 const ui::Styles& s, std::string_view sep) const {
  std::string out;
  if (session_tokens > 0) out += std::string(sep) + s.muted.Render("⇅ " + ui::Compact(session_tokens) + " tok");
  // Without a known window there is nothing to take a percentage of.
  if (window && !chat.history.empty()) {
    out += std::string(sep) + GaugeSegment(ContextPercent(Tokens(chat, cwd, ""), *window), s);
  }
  return out;
}

}  // namespace dovrel::repl
