// The five boot checks of the home flow and the account fetch behind them:
// the uplink probe, the operator's account, the model catalogue, the skill
// folders and the presence switch. Every check reports trouble as a status
// and a short value, never as an error, so start-up always goes on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "cli/env.hpp"
#include "client/client.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "intro/boot.hpp"

namespace dovrel::cli {

/// The account as read at start (and again after a sign-in).
struct Account {
  api::Me me;
  api::Usage usage;
  std::vector<api::Model> models;
  std::optional<Error> err;  // the error of Me; Usage and Models failures stay silent

  /// Signed in and readable: no error and an account id.
  bool Ok() const { return !err && !me.id.empty(); }
};

/// The five steps, in display order. The steps share `c` and fill `acct`
/// (the "authenticating operator" step stores the whole record); both are
/// held by shared ownership, so a step still running after its caller gave
/// up (an aborted intro) never writes into freed memory.
std::vector<intro::Step> BootSteps(std::shared_ptr<client::Client> c, std::shared_ptr<Account> acct, const Env& e);

/// Probes base + "/v1/health" (trailing "/" removed) without credentials,
/// with the transport `options`: OK with the host for any answer below 500,
/// WARN "host · HTTP n" from 500, WARN "host · untrusted certificate" when
/// the service's certificate is not trusted, WARN "host · offline" when
/// nothing answers in time, FAIL "invalid api_url" when no request can be built.
intro::Result CheckUplink(const Context& ctx, std::string_view base, const client::http::Options& options = {});

/// The end of the uplink step's value when the certificate is not trusted.
inline constexpr std::string_view kUntrustedCertificate = " · untrusted certificate";

/// The host part of a URL with its port; the text itself when it does not
/// parse as a URL or has no host.
std::string HostOf(std::string_view url);

/// Me, then (only when that worked) Usage and Models, whose errors are ignored.
Account FetchAccount(const Context& ctx, client::Client& c);

/// Skill folders (a real folder holding "SKILL.md") under "skills" in the
/// project's and in the user's configuration folder.
int CountSkills(std::string_view cwd);

}  // namespace dovrel::cli
