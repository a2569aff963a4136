// The account card of /whoami and the usage card printed when /usage has
// fetched the usage record. Both show what the chat model holds; neither
// fetches anything.
#include "repl/cards.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>

#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::chrono::sys_seconds Seconds(api::Time t) { return std::chrono::floor<std::chrono::seconds>(t); }

/// DD.MM.YYYY in local time.
std::string DayMonthYear(api::Time t) {
  const auto tm = LocalClock(Seconds(t));
  if (!tm) return {};
  return fmt::format("{:02}.{:02}.{:04}", tm->tm_mday, tm->tm_mon + 1, tm->tm_year + 1900);
}

/// "5 Mar" in local time: English month names whatever the locale.
std::string DayMonth(api::Time t) {
  const auto tm = LocalClock(Seconds(t));
  if (!tm || tm->tm_mon < 0 || tm->tm_mon > 11) return {};
  return fmt::format("{} {}", tm->tm_mday, kMonths[static_cast<size_t>(tm->tm_mon)]);
}

}  // namespace

runtime::Cmd CmdWhoami(Model& m, std::string_view /*arg*/) {
  const api::Me& me = m.opt.me;
  std::vector<std::string> rows;
  auto row = [&](std::string_view label, std::string value) {
    rows.push_back(m.display.s.muted.Render(PadCells(label, 10)) + value);
  };
  row("operator", m.display.s.text.Render("@" + style::Sanitize(me.handle, false)));
  if (!me.email.empty()) row("email", m.display.s.text.Render(style::Sanitize(me.email, false)));
  row("plan", m.display.s.accent.Bold().Render(style::Sanitize(style::Upper(me.plan.name), false)));
  row("credits", ui::CreditsBar(m.account.usage.credits_used, m.account.usage.credits_total, 20, m.display.s));
  row("model", m.display.s.primary.Render(style::Sanitize(m.chat.model_name, false)));
  if (me.plan_expires_at) row("renews", m.display.s.text.Render(DayMonthYear(*me.plan_expires_at)));
  return PrintCard(m.display.s, "account", rows);
}

std::string UsageCard(const api::Usage& usage, const ui::Styles& s) {
  std::string text = s.bold.Render("usage") + s.muted.Render("  ·  " + style::Sanitize(usage.period, false)) + "\n\n";
  text += ui::CreditsBar(usage.credits_used, usage.credits_total, 30, s) + "\n";
  text += s.muted.Render(fmt::format("{} remaining  ·  resets {}  ·  {} req/min", ui::Compact(usage.credits_remaining),
                                     DayMonth(usage.resets_at), usage.rpm));
  // Less than a fifth of the credits left.
  if (usage.credits_total > 0 && usage.credits_remaining * 5 < usage.credits_total) {
    text += "\n\n" + s.warning.Render("running low") + s.muted.Render(" · /upgrade for more");
  }
  return s.card.Padding(0, 2).Render(text);
}

}  // namespace dovrel::repl
