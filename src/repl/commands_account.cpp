// Commands about the account and the program: /usage, /upgrade, /logout,
// /intro and /version. The service calls run in the background under a
// 10-second limit and answer with one message.
#include <fmt/format.h>

#include <chrono>

#include "config/build.hpp"
#include "config/config.hpp"
#include "platform/arch_name.hpp"
#include "platform/browser.hpp"
#include "platform/os_name.hpp"
#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr auto kServiceLimit = std::chrono::seconds(10);

/// The dashboard's section that lists the plans.
constexpr std::string_view kPlansFragment = "#plans";

/// Starts the browser on `url` without waiting for it. Only web addresses
/// are handed over, never through a shell.
Result<> OpenBrowser(std::string_view url) { return platform::OpenBrowser(url); }

std::string DashboardURL(std::string_view site) {
  while (site.ends_with('/')) site.remove_suffix(1);
  return std::string(site) + "/dashboard" + std::string(kPlansFragment);
}

}  // namespace

runtime::Cmd CmdUsage(Model& m, std::string_view /*arg*/) {
  return [usage = m.opt.Services.Usage, parent = m.ctx]() -> runtime::Msg {
    CancelScope scope(parent, kServiceLimit);
    auto u = usage(scope.context());
    if (!u) return u.error();
    return UsageMsg{u->Plan, u->Period, u->CreditsUsed, u->CreditsTotal, u->CreditsRemaining, u->ResetsAt, u->RPM};
  };
}

runtime::Cmd CmdLogout(Model& m, std::string_view /*arg*/) {
  return [logout = m.opt.Services.Logout, parent = m.ctx]() -> runtime::Msg {
    CancelScope scope(parent, kServiceLimit);
    auto out = logout(scope.context());
    return LoggedOutMsg{out ? std::nullopt : std::optional<Error>(out.error())};
  };
}

runtime::Cmd CmdUpgrade(Model& m, std::string_view /*arg*/) {
  if (m.opt.Me.SiteURL.empty()) {
    m.notice = m.s.Warning.Render("website address unknown, visit your Dovrel dashboard");
    return {};
  }
  const std::string url = DashboardURL(m.opt.Me.SiteURL);
  // The address comes from the service: shown, it must not drive the terminal.
  const std::string shown = style::Sanitize(url, false);
  if (!OpenBrowser(url)) {
    m.notice = m.s.Muted.Render("open " + shown);
    return {};
  }
  m.notice = m.s.Success.Render("✓ opened " + shown);
  return {};
}

runtime::Cmd CmdIntro(Model& m, std::string_view arg) {
  bool on = false;
  if (arg.empty() || arg == "toggle") {
    on = !config::Load(m.opt.Cwd).cfg.Intro;  // a load error leaves the loaded value usable
  } else if (arg == "on" || arg == "off") {
    on = arg == "on";
  } else {
    m.notice = m.s.Muted.Render("usage: /intro on|off");
    return {};
  }
  if (auto saved = config::SaveUserSetting("intro", on ? "true" : "false"); !saved) {
    m.notice = m.s.Error.Render("✗ " + style::Sanitize(saved.error().Message(), false));
    return {};
  }
  m.notice = m.s.Success.Render(std::string("✓ startup animation ") + (on ? "on" : "off"));
  return {};
}

runtime::Cmd CmdVersion(Model& m, std::string_view /*arg*/) {
  m.notice =
      m.s.Muted.Render(fmt::format("dovrel {} · {}/{}", config::buildVersion, platform::kOSName, platform::kArchName));
  return {};
}

}  // namespace dovrel::repl
