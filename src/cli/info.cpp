#include "cli/info.hpp"

#include <fmt/format.h>

#include "cli/env.hpp"
#include "config/build.hpp"
#include "platform/files.hpp"
#include "style/style.hpp"

namespace dovrel::cli {

namespace {

std::string ExistsNote(const std::string& path) {
  auto exists = platform::PathExists(path);
  return exists && *exists ? "" : " (none)";
}

std::string_view Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

Result<> RunVersion() {
  fmt::print("dovrel {} (commit {}, built {}, api {})\n", config::buildVersion, config::buildCommit,
             config::buildDate, config::defaultAPIURL);
  return {};
}

Result<> RunConfig(const RootFlags& flags) {
  auto e = LoadEnv(flags.theme);
  if (!e) return Fail(e.error());
  auto user = config::UserPath();
  if (!user) return Fail(user.error());

  const config::Config& cfg = e->cfg;
  std::string out = "\n";
  auto row = [&](std::string_view label, std::string_view value) {
    out += fmt::format("  {}{}\n", e->styles.Muted.Render(fmt::format("{:<10}", label)),
                       e->styles.Text.Render(style::Sanitize(value, false)));
  };
  std::string project = config::ProjectPath(e->cwd);
  row("user", *user);
  row("project", project + ExistsNote(project));
  out += "\n";
  row("api_url", cfg.APIURL);
  row("model", cfg.Model);
  row("theme", cfg.Theme);
  row("mode", cfg.Mode);
  row("intro", Bool(cfg.Intro));
  row("rpc", fmt::format("enabled={} private={}", Bool(cfg.RPC.Enabled), Bool(cfg.RPC.Private)));
  out += "\n";
  fmt::print("{}", out);
  return {};
}

}  // namespace dovrel::cli
