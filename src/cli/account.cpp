// The account sub-commands: login, logout and whoami.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/boot.hpp"
#include "cli/commands.hpp"
#include "cli/login.hpp"
#include "cli/new_client.hpp"
#include "cli/project_trust.hpp"
#include "platform/standard_input.hpp"
#include "platform/terminal_info.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::cli {

namespace {

// Whether a person at the terminal types yes; false at the end of input.
Result<bool> AskYes(const Context& ctx) {
  std::string answer;
  while (answer.find('\n') == std::string::npos) {
    if (ctx.Done()) return Fail(ctx.Err());
    if (!platform::WaitStandardInput(std::chrono::milliseconds(100))) continue;
    auto got = platform::ReadStandardInput(256);
    if (!got) return Fail(got.error());
    if (got->empty()) break;
    answer += *got;
  }
  answer = answer.substr(0, answer.find_first_of("\r\n"));
  std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return answer == "y" || answer == "yes";
}

// Signing in again replaces the sign-in stored: someone at a terminal is
// told whose it is and asked first; without a terminal only --force goes on.
Result<bool> ReplaceSignIn(const Context& ctx, const Env& e, const Account& signed_in) {
  const std::string who = "@" + style::Sanitize(signed_in.me.handle, false);
  if (!IsInteractive() || platform::StandardInputSource() != platform::InputSource::Terminal) {
    return Fail(fmt::format("already signed in as {}, run: dovrel login --force to sign in again", who));
  }
  fmt::print("\n  {}{}\n  {}", e.styles.muted.Render("already signed in as "), e.styles.text.Render(who),
             e.styles.muted.Render("sign in again and replace it? [y/N] "));
  std::fflush(stdout);
  auto yes = AskYes(ctx);
  if (!yes) return yes;
  if (!*yes) fmt::print("  {}\n\n", e.styles.muted.Render("kept the sign-in of " + who));
  return *yes;
}

// A successful sign-in replaces whatever was stored.
Result<> RunLogin(const Context& ctx, const RootFlags& flags) {
  auto e = LoadServiceEnv(ctx, flags);
  if (!e) return Fail(e.error());
  AdaptToBackground(*e);
  auto c = NewClient(*e);
  if (!flags.force_login) {
    if (const Account a = FetchAccount(ctx, *c); a.Ok()) {
      auto replace = ReplaceSignIn(ctx, *e, a);
      if (!replace) return Fail(replace.error());
      if (!*replace) return {};
    }
  }
  return DeviceLogin(ctx, *c, *e);
}

// The account card. No uplink check runs, so the card shows the service online.
Result<> RunWhoami(const Context& ctx, const RootFlags& flags) {
  auto e = LoadServiceEnv(ctx, flags);
  if (!e) return Fail(e.error());
  AdaptToBackground(*e);
  auto c = NewClient(*e);
  Account a = FetchAccount(ctx, *c);
  if (a.err) return Fail(*a.err);
  ui::Welcome welcome = SessionView(true, *e, a);
  if (auto width = platform::TerminalWidth()) welcome.width = std::max(*width - 2, 1);  // less the indent
  // The card alone: the question and the key hints belong to the chat screen.
  fmt::print("\n{}\n\n", Indent().Render(ui::AccountCard(e->styles, welcome)));
  std::fflush(stdout);
  return {};
}

// The same message whether or not a sign-in was stored.
Result<> RunLogout(const Context& ctx, const RootFlags& flags) {
  auto e = LoadServiceEnv(ctx, flags);
  if (!e) return Fail(e.error());
  auto c = NewClient(*e);
  if (auto out = c->Logout(ctx); !out) return out;
  fmt::print("\n  {}\n\n", e->styles.success.Render("✓ signed out"));
  std::fflush(stdout);
  return {};
}

}  // namespace

void AddAccountCommands(Tree& tree) {
  tree.Add("login", "Connect this terminal to your Dovrel account", RunLogin)
      .add_flag("--force", tree.Flags().force_login, "sign in again without asking, even when signed in already");
  tree.Add("logout", "Sign out and remove the saved session", RunLogout);
  tree.Add("whoami", "Show the logged-in account, plan and usage", RunWhoami);
}

}  // namespace dovrel::cli
