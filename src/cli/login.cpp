#include "cli/login.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "cli/display.hpp"
#include "config/build.hpp"
#include "platform/browser.hpp"
#include "style/style.hpp"
#include "ui/color.hpp"

namespace dovrel::cli {

namespace {

constexpr std::array<std::string_view, 10> kSpinner = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                        "⠴", "⠦", "⠧", "⠇", "⠏"};

void FlushPrint(std::string_view text) {
  fmt::print("{}", text);
  std::fflush(stdout);
}

std::string SignInBox(const ui::Styles& s, const api::DeviceStartResponse& start) {
  const ui::Theme& t = s.Theme;
  const std::string code = ui::Gradient(SpacedCode(OneLine(start.UserCode)), t.GradStart, t.GradEnd, 0);
  return s.Bold.Render("connect your terminal") + "\n" +
         "\n" +
         s.Muted.Render("1. open  ") + s.Primary.Underline().Render(OneLine(start.VerificationURI)) + "\n" +
         s.Muted.Render("2. enter the code") + "\n" +
         "\n" +
         "      " + code;
}

void DrawWaiting(const ui::Styles& s, int pass, std::chrono::duration<double> left) {
  FlushPrint(fmt::format("\r\x1b[2K  {} {}  {}", s.Primary.Render(kSpinner[pass % kSpinner.size()]),
                         s.Muted.Render("waiting for approval"), s.Subtle.Render(FormatRemaining(left))));
}

// Ticks, redraws and polls until the service decides or time runs out.
// Leaves the waiting line erased on every way out.
Result<> AwaitApproval(const Context& ctx, client::Client& c, const api::DeviceStartResponse& start,
                       const ui::Styles& s) {
  const auto begin = Clock::now();
  const auto deadline = begin + std::chrono::seconds(start.ExpiresIn);
  const auto interval = std::chrono::seconds(std::max<std::int64_t>(start.Interval, 1));
  const bool interactive = IsInteractive();
  auto next_poll = begin + interval;
  auto next_tick = begin + kSignInTick;
  auto done = [&](Result<> outcome) -> Result<> {
    if (interactive) ClearLine();
    return outcome;
  };

  for (int pass = 0;; ++pass) {
    if (ctx.WaitFor(next_tick - Clock::now())) return done(Fail(ctx.Err()));
    const auto now = Clock::now();
    // Like a ticker: ticks missed during a slow poll are dropped, not replayed.
    next_tick = std::max(next_tick + kSignInTick, now + std::chrono::milliseconds(1));
    const std::chrono::duration<double> left = deadline - now;
    if (left.count() <= 0) return done(Fail("login code expired, run dovrel login again"));
    if (interactive) DrawWaiting(s, pass, left);
    if (now < next_poll) continue;

    const auto following = now + interval;
    auto polled = c.DeviceToken(ctx, start.DeviceCode);
    if (!polled && client::IsCode(polled.error(), "authorization_pending")) {
      next_poll = following;
      continue;
    }
    return done(polled);
  }
}

void PrintConnected(const ui::Styles& s, const api::Me& me) {
  FlushPrint(fmt::format("  {}{}{}{}{}\n\n", s.Success.Render("✓ connected"), s.Muted.Render(" as "),
                         s.Text.Render("@" + OneLine(me.Handle)), s.Muted.Render(" · "),
                         s.Accent.Bold().Render(style::Upper(OneLine(me.Plan.Name)))));
}

}  // namespace

style::Style Indent() { return style::Style().Margin(0, 0, 0, 2); }

Result<> DeviceLogin(const Context& ctx, client::Client& c, const Env& e) {
  // A sign-in the store cannot keep would be lost after the user approved it.
  if (auto writable = c.CheckStore(); !writable) return writable;
  auto start = c.DeviceStart(ctx);
  if (!start) return Fail(start.error());
  const ui::Styles& s = e.styles;

  std::string shown = "\n" + Indent().Render(s.Card.Render(SignInBox(s, *start))) + "\n";
  if (OpenBrowser(start->VerificationURIComplete)) {
    shown += "  " + s.Muted.Render("browser opened · sign in there, then come back") + "\n";
  }
  FlushPrint(shown + "\n");

  if (auto approved = AwaitApproval(ctx, c, *start, s); !approved) return approved;
  auto me = c.Me(ctx);
  if (!me) return Fail(me.error());
  PrintConnected(s, *me);
  return {};
}

Result<> OpenBrowser(std::string_view url) { return platform::OpenBrowser(url); }

ui::Welcome SessionView(bool online, const Env& e, const Account& a) {
  ui::Welcome w;
  w.Version = std::string(config::buildVersion);
  w.Model = e.cfg.Model;
  w.Cwd = e.cwd;
  w.Online = online;
  if (a.ok()) {
    w.Handle = a.me.Handle;
    w.Plan = a.me.Plan.Name;
    w.CreditsUsed = a.usage.CreditsUsed;
    w.CreditsTotal = a.usage.CreditsTotal;
  }
  return w;
}

void ClearLine() { FlushPrint("\r\x1b[2K"); }

std::string FormatRemaining(std::chrono::duration<double> left) {
  const auto secs = static_cast<long long>(std::max(0.0, left.count()));
  return fmt::format("{}:{:02}", secs / 60, secs % 60);
}

std::string SpacedCode(std::string_view code) {
  std::string out;
  for (size_t i = 0; i < code.size(); ++i) {
    const auto b = static_cast<unsigned char>(code[i]);
    // A new character starts at every byte that is not a UTF-8 continuation.
    if (i > 0 && (b & 0xC0) != 0x80) out += ' ';
    out += code[i];
  }
  return out;
}

}  // namespace dovrel::cli
