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
  const api::Me& me = m.opt.Me;
  std::vector<std::string> rows;
  auto row = [&](std::string_view label, std::string value) {
    rows.push_back(m.s.Muted.Render(PadCells(label, 10)) + value);
  };
  row("operator", m.s.Text.Render("@" + style::Sanitize(me.Handle, false)));
  if (!me.Email.empty()) row("email", m.s.Text.Render(style::Sanitize(me.Email, false)));
  row("plan", m.s.Accent.Bold().Render(style::Sanitize(style::Upper(me.Plan.Name), false)));
  row("credits", ui::CreditsBar(m.usage.CreditsUsed, m.usage.CreditsTotal, 20, m.s));
  row("model", m.s.Primary.Render(style::Sanitize(m.chat.model_name, false)));
  if (me.PlanExpiresAt) row("renews", m.s.Text.Render(DayMonthYear(*me.PlanExpiresAt)));
  return PrintCard(m.s, "account", rows);
}

std::string UsageCard(const api::Usage& usage, const ui::Styles& s) {
  std::string text = s.Bold.Render("usage") + s.Muted.Render("  ·  " + style::Sanitize(usage.Period, false)) + "\n\n";
  text += ui::CreditsBar(usage.CreditsUsed, usage.CreditsTotal, 30, s) + "\n";
  text += s.Muted.Render(fmt::format("{} remaining  ·  resets {}  ·  {} req/min", ui::Compact(usage.CreditsRemaining),
                                     DayMonth(usage.ResetsAt), usage.RPM));
  // Less than a fifth of the credits left.
  if (usage.CreditsTotal > 0 && usage.CreditsRemaining * 5 < usage.CreditsTotal) {
    text += "\n\n" + s.Warning.Render("running low") + s.Muted.Render(" · /upgrade for more");
  }
  return s.Card.Padding(0, 2).Render(text);
}

}  // namespace dovrel::repl
