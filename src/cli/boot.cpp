/*
 * Builds the start-up steps, each of which turns a probe into a short value and a status. The
 * steps capture shared pointers and a copy of the environment, so they do not depend on the
 * caller's locals. The operator step stores the result of FetchAccount in the shared account and
 * then judges it, while the models step makes its own request and the skills step counts folders
 * on disk.
 */
#include "cli/boot.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "cli/display.hpp"
#include "cli/new_client.hpp"
#include "client/http.hpp"
#include "config/config.hpp"
#include "session/store.hpp"
#include "style/style.hpp"

namespace dovrel::cli {

namespace {

using intro::StatusFail;
using intro::StatusOK;
using intro::StatusSkip;
using intro::StatusWarn;

std::string_view TrimSlashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  return url;
}

intro::Result OperatorResult(const Account& a) {
  if (a.Ok()) {
    return {fmt::format("@{} ({})", OneLine(a.me.handle), style::Upper(OneLine(a.me.plan.name))), StatusOK};
  }
  // Only the not-logged-in error asks for a login. An account without an error but with an empty
  // id also fails Ok(), and ends up as "unavailable".
  if (a.err && a.err->Is(client::ErrNotLoggedIn)) return {"guest · login required", StatusWarn};
  return {"unavailable", StatusWarn};
}

intro::Result CoresResult(const Context& ctx, client::Client& c) {
  auto models = c.Models(ctx);
  if (!models) return {"after login", StatusSkip};
  std::string value;
  for (const auto& m : *models) {
    // Skipping comes before the separator, so an unusable model between a and c still gives "a ·
    // c". If no model is usable, the value is empty and the status stays OK.
    if (!m.Usable()) continue;
    if (!value.empty()) value += " · ";
    value += OneLine(m.alias);
  }
  return {std::move(value), StatusOK};
}

int CountIn(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With the error_code overload a missing folder counts as 0 instead of throwing.
  fs::directory_iterator it(dir, ec);
  if (ec) return 0;
  int n = 0;
  for (const fs::directory_entry& entry : it) {
    // symlink_status: a link to a folder is not a skill folder.
    if (!fs::is_directory(entry.symlink_status(ec))) continue;
    if (fs::exists(entry.path() / "SKILL.md", ec)) ++n;
  }
  return n;
}

}  // namespace

std::vector<intro::Step> BootSteps(std::shared_ptr<client::Client> c, std::shared_ptr<Account> acct, const Env& e) {
  return {
      {"establishing secure uplink",
       [e](const Context& ctx) { return CheckUplink(ctx, e.cfg.api_url, NetworkOptions(e.cfg)); }},
      {"authenticating operator",
       [c, acct](const Context& ctx) {
         *acct = FetchAccount(ctx, *c);
         return OperatorResult(*acct);
       }},
      {"loading neural cores", [c](const Context& ctx) { return CoresResult(ctx, *c); }},
      {"syncing skills",
       [e](const Context&) { return intro::Result{fmt::format("{} loaded", CountSkills(e.cwd)), StatusOK}; }},
      {"discord presence",
       [e](const Context&) { return intro::Result{e.cfg.rpc.enabled ? "standby" : "disabled", StatusSkip}; }},
  };
}

intro::Result CheckUplink(const Context& ctx, std::string_view base, const client::http::Options& options) {
  const std::string host = HostOf(base);
  // Trimming first keeps a base that ends in "/" from giving "//v1/health".
  std::string url = std::string(TrimSlashes(base)) + "/v1/health";
  if (!client::http::CheckURL(url)) return {"invalid api_url", StatusFail};
  // A transport of its own: no token.
  client::http::Transport plain(options);
  auto resp = plain.Do(ctx, client::http::Request{"GET", std::move(url), nullptr, {}});
  if (!resp) {
    const auto* failure = resp.error().As<client::http::Failure>();
    if (failure != nullptr && failure->kind == client::http::FailureKind::Certificate) {
      return {host + std::string(kUntrustedCertificate), StatusWarn};
    }
    return {host + " · offline", StatusWarn};
  }
  const int status = resp->Status();
  resp->Close();  // unread
  // Any answer below 500, even a 401 or 404, shows that the host is reachable. A 503 gives "host ·
  // HTTP 503" as a warning.
  if (status < 500) return {host, StatusOK};
  return {fmt::format("{} · HTTP {}", host, status), StatusWarn};
}

// The credential store names its entries by exactly this host part.
std::string HostOf(std::string_view url) { return session::UserFor(url); }

Account FetchAccount(const Context& ctx, client::Client& c) {
  Account a;
  auto me = c.Me(ctx);
  if (!me) {
    a.err = me.error();
    return a;
  }
  a.me = std::move(*me);
  // A failed request leaves the default value in place and does not set err, so Ok() depends on Me
  // alone.
  if (auto usage = c.Usage(ctx)) a.usage = std::move(*usage);
  if (auto models = c.Models(ctx)) a.models = std::move(*models);
  return a;
}

int CountSkills(std::string_view cwd) {
  int n = CountIn(std::filesystem::path(config::ProjectDir(cwd)) / "skills");
  // The counts are added without comparing names, so a skill present in both folders counts twice.
  if (auto user = config::UserDir()) n += CountIn(std::filesystem::path(*user) / "skills");
  return n;
}

}  // namespace dovrel::cli
