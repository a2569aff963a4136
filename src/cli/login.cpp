/*
 * Signs a terminal in by device code and holds the small display helpers that go with it.
 * DeviceLogin checks the store, asks the service for a code, shows it in a box, and then hands
 * over to AwaitApproval, which redraws one line and polls until there is an answer. Only after
 * approval is the account fetched and its handle and plan printed. Everything shown goes through
 * FlushPrint, because the waiting line has no line break that would push it out.
 */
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

constexpr std::array<std::string_view, 10> kSpinner = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};

void FlushPrint(std::string_view text) {
  fmt::print("{}", text);
  std::fflush(stdout);
}

// Spaces go in before the gradient: SpacedCode splits at every character and would tear colour
// sequences apart if it ran after them.
std::string SignInBox(const ui::Styles& s, const api::DeviceStartResponse& start) {
  const ui::Theme& t = s.theme;
  const std::string code = ui::Gradient(SpacedCode(OneLine(start.user_code)), t.grad_start, t.grad_end, 0);
  return s.bold.Render("connect your terminal") + "\n" + "\n" + s.muted.Render("1. open  ") +
         s.primary.Underline().Render(OneLine(start.verification_uri)) + "\n" + s.muted.Render("2. enter the code") +
         "\n" + "\n" + "      " + code;
}

// Returns to column one, erases and redraws without a line break, so each call replaces the line
// before. Pass 12 shows frame 12 % 10 = 2.
void DrawWaiting(const ui::Styles& s, int pass, std::chrono::duration<double> left) {
  FlushPrint(fmt::format("\r\x1b[2K  {} {}  {}", s.primary.Render(kSpinner[pass % kSpinner.size()]),
                         s.muted.Render("waiting for approval"), s.subtle.Render(FormatRemaining(left))));
}

// Ticks, redraws and polls until the service decides or time runs out.
// Leaves the waiting line erased on every way out.
Result<> AwaitApproval(const Context& ctx, client::Client& c, const api::DeviceStartResponse& start,
                       const ui::Styles& s) {
  const auto begin = Clock::now();
  const auto deadline = begin + std::chrono::seconds(start.expires_in);
  // At least one second, so an interval of zero or less from the service cannot turn every 90 ms
  // tick into a request.
  const auto interval = std::chrono::seconds(std::max<std::int64_t>(start.interval, 1));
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
    // Expiry is checked before polling, so no request starts once the deadline is reached.
    const std::chrono::duration<double> left = deadline - now;
    if (left.count() <= 0) return done(Fail("login code expired, run dovrel login again"));
    if (interactive) DrawWaiting(s, pass, left);
    if (now < next_poll) continue;

    // Counted from before the request: with a 5 s interval, a poll that takes 2 s leaves 3 s to
    // wait.
    const auto following = now + interval;
    auto polled = c.DeviceToken(ctx, start.device_code);
    // Only a pending approval keeps the loop going; success and any other error end it here.
    if (!polled && client::IsCode(polled.error(), "authorization_pending")) {
      next_poll = following;
      continue;
    }
    return done(polled);
  }
}

void PrintConnected(const ui::Styles& s, const api::Me& me) {
  FlushPrint(fmt::format("  {}{}{}{}{}\n\n", s.success.Render("✓ connected"), s.muted.Render(" as "),
                         s.text.Render("@" + OneLine(me.handle)), s.muted.Render(" · "),
                         s.accent.Bold().Render(style::Upper(OneLine(me.plan.name)))));
}

}  // namespace

style::Style Indent() { return style::Style().Margin(0, 0, 0, 2); }

Result<> DeviceLogin(const Context& ctx, client::Client& c, const Env& e) {
  // A sign-in the store cannot keep would be lost after the user approved it.
  if (auto writable = c.CheckStore(); !writable) return writable;
  auto start = c.DeviceStart(ctx);
  if (!start) return Fail(start.error());
  const ui::Styles& s = e.styles;

  std::string shown = "\n" + Indent().Render(s.card.Render(SignInBox(s, *start))) + "\n";
  // A browser that does not start is no error: the hint is left out and the address in the box
  // still serves.
  if (OpenBrowser(start->verification_uri_complete)) {
    shown += "  " + s.muted.Render("browser opened · sign in there, then come back") + "\n";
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
  w.version = std::string(config::kBuildVersion);
  w.model = e.cfg.model;
  w.cwd = e.cwd;
  w.online = online;
  if (a.Ok()) {
    w.handle = a.me.handle;
    w.plan = a.me.plan.name;
    w.credits_used = a.usage.credits_used;
    w.credits_total = a.usage.credits_total;
  }
  return w;
}

void ClearLine() { FlushPrint("\r\x1b[2K"); }

// Negative time counts as zero and minutes are not split into hours: 125.9 s gives "2:05", 3725 s
// gives "62:05".
std::string FormatRemaining(std::chrono::duration<double> left) {
  const auto secs = static_cast<long long>(std::max(0.0, left.count()));
  return fmt::format("{}:{:02}", secs / 60, secs % 60);
}

// "AB1" becomes "A B 1", with no space at either end; a multi-byte character stays whole because
// its later bytes match 10xxxxxx.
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
