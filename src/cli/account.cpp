// The account sub-commands: login, logout and whoami.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "cli/boot.hpp"
#include "cli/commands.hpp"
#include "cli/login.hpp"
#include "cli/new_client.hpp"
#include "platform/terminal_info.hpp"
#include "ui/welcome.hpp"

namespace dovrel::cli {

namespace {

// A successful sign-in replaces whatever was stored; nothing is checked first.
Result<> RunLogin(const Context& ctx, const RootFlags& flags) {
  auto e = LoadEnv(flags.theme);
  if (!e) return Fail(e.error());
  auto c = NewClient(*e);
  return DeviceLogin(ctx, *c, *e);
}

// The account card. No uplink check runs, so the card shows the service online.
Result<> RunWhoami(const Context& ctx, const RootFlags& flags) {
  auto e = LoadEnv(flags.theme);
  if (!e) return Fail(e.error());
  auto c = NewClient(*e);
  Account a = FetchAccount(ctx, *c);
  if (a.err) return Fail(*a.err);
  ui::Welcome welcome = SessionView(true, *e, a);
  if (auto width = platform::TerminalWidth()) welcome.width = std::max(*width - 2, 1);  // less the indent
  fmt::print("\n{}\n\n", Indent().Render(ui::WelcomeCard(e->styles, welcome)));
  std::fflush(stdout);
  return {};
}

// The same message whether or not a sign-in was stored.
Result<> RunLogout(const Context& ctx, const RootFlags& flags) {
  auto e = LoadEnv(flags.theme);
  if (!e) return Fail(e.error());
  auto c = NewClient(*e);
  if (auto out = c->Logout(ctx); !out) return out;
  fmt::print("\n  {}\n\n", e->styles.success.Render("✓ signed out"));
  std::fflush(stdout);
  return {};
}

}  // namespace

void AddAccountCommands(Tree& tree) {
  tree.Add("login", "Connect this terminal to your Dovrel account", RunLogin);
  tree.Add("logout", "Sign out and remove the saved session", RunLogout);
  tree.Add("whoami", "Show the logged-in account, plan and usage", RunWhoami);
}

}  // namespace dovrel::cli
