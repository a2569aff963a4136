// Commands about the account and the program: /usage, /upgrade, /logout,
// /intro and /version. The service calls run in the background under a
// 10-second limit and answer with one message.
#include <fmt/format.h>

#include <chrono>

#include "config/build.hpp"
#include "platform/arch_name.hpp"
#include "platform/os_name.hpp"
#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr auto kServiceLimit = std::chrono::seconds(10);

/// The dashboard's section that lists the plans.
constexpr std::string_view kPlansFragment = "#plans";

std::string DashboardURL(std::string_view site) {
  while (site.ends_with('/')) site.remove_suffix(1);
  return std::string(site) + "/dashboard" + std::string(kPlansFragment);
}

}  // namespace

runtime::Cmd CmdUsage(Model& m, std::string_view /*arg*/) {
  return [usage = m.opt.services.usage, parent = m.ctx]() -> runtime::Msg {
    CancelScope scope(parent, kServiceLimit);
    auto u = usage(scope.Context());
    if (!u) return u.error();
    return UsageMsg{u->plan, u->period, u->credits_used, u->credits_total, u->credits_remaining, u->resets_at, u->rpm};
  };
}

runtime::Cmd CmdLogout(Model& m, std::string_view /*arg*/) {
  return [logout = m.opt.services.logout, parent = m.ctx]() -> runtime::Msg {
    CancelScope scope(parent, kServiceLimit);
    auto out = logout(scope.Context());
    return LoggedOutMsg{out ? std::nullopt : std::optional<Error>(out.error())};
  };
}

runtime::Cmd LoggedOut(const LoggedOutMsg& out, const ui::Styles& s, std::string& notice) {
  if (out.err) {
    notice = ErrorNotice(*out.err, s);
    return {};
  }
  return runtime::Sequence({runtime::Println(s.success.Render("  ✓ signed out")), runtime::Quit()});
}

runtime::Cmd CmdUpgrade(Model& m, std::string_view /*arg*/) {
  if (m.opt.me.site_url.empty()) {
    m.notice = m.display.s.warning.Render("website address unknown, visit your Dovrel dashboard");
    return {};
  }
  // Started off the loop: a launcher may take its time.
  return [open = m.opt.services.local.open_browser, url = DashboardURL(m.opt.me.site_url),
          s = m.display.s]() -> runtime::Msg {
    // The address comes from the service: shown, it must not drive the terminal.
    const std::string shown = style::Sanitize(url, false);
    if (!open(url)) return NoticeMsg{s.muted.Render("open " + shown), false};
    return NoticeMsg{s.success.Render("✓ opened " + shown), false};
  };
}

runtime::Cmd CmdIntro(Model& m, std::string_view arg) {
  std::optional<bool> on;  // nullopt: the other way round from the settings
  if (arg == "on" || arg == "off") {
    on = arg == "on";
  } else if (!arg.empty() && arg != "toggle") {
    m.notice = m.display.s.muted.Render("usage: /intro on|off");
    return {};
  }
  return [services = m.opt.services, cwd = m.opt.cwd, on, s = m.display.s]() -> runtime::Msg {
    const bool turn_on = on.value_or(!services.local.intro_setting(cwd));
    if (auto saved = services.local.save_setting("intro", turn_on ? "true" : "false"); !saved) {
      return NoticeMsg{s.error.Render("✗ " + style::Sanitize(saved.error().Message(), false)), false};
    }
    return NoticeMsg{s.success.Render(std::string("✓ startup animation ") + (turn_on ? "on" : "off")), false};
  };
}

runtime::Cmd CmdVersion(Model& m, std::string_view /*arg*/) {
  m.notice = m.display.s.muted.Render(
      fmt::format("dovrel {} · {}/{}", config::kBuildVersion, platform::kOSName, platform::kArchName));
  return {};
}

}  // namespace dovrel::repl
