/*
 * Holds the service's state behind one mutex. A sign-in runs from StartDevice through Decide to
 * PollDevice, which trades the approved grant for a token pair; Refresh swaps that pair for a new
 * one, and Revoke ends it. Methods ending in Locked, and RandomToken, expect the caller to hold
 * mu_, which is not recursive, so they must not call the public methods that lock it.
 */
#include "state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "catalogue.hpp"

namespace dovrel::devserver {

namespace {

// Options has no fault_times, so it stays 0 and a fault given at start-up hits every chat until a
// patch changes it.
Knobs KnobsFrom(const Options& o) {
  Knobs k;
  k.chat_fault = o.fault;
  k.pace_ms = o.pace_ms;
  k.pieces = o.pieces;
  k.health_status = o.health_status;
  k.silent_ms = o.silent_ms;
  return k;
}

// Rounds down to whole seconds, so the expiry a client is told is never later than the one
// enforced here: 12.9 s becomes 12 s.
api::Time ToTime(SysClock::time_point t) {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::floor<std::chrono::seconds>(t));
}

}  // namespace

State::State(const Options& options)
    : options_(options),
      start_knobs_(KnobsFrom(options)),
      rng_(std::random_device{}()),
      credits_used_(options.credits_used),
      knobs_(start_knobs_) {}

// Each byte becomes two hex digits, so 24 bytes after "dvd_" make 52 characters.
std::string State::RandomToken(std::string_view prefix, int bytes) {
  std::string out(prefix);
  for (int i = 0; i < bytes; ++i) out += fmt::format("{:02x}", static_cast<unsigned>(rng_() & 0xff));
  return out;
}

std::string State::UserCodeLocked() {
  // No vowels, so a code never spells a word; no 0/O or 1/I confusion.
  static constexpr std::string_view kLetters = "BCDFGHJKLMNPQRSTVWXZ";
  std::string code;
  for (int i = 0; i < 9; ++i) code += i == 4 ? '-' : kLetters[rng_() % kLetters.size()];
  return code;
}

api::DeviceStartResponse State::StartDevice(const std::string& base_url) {
  std::lock_guard lock(mu_);
  ++stats_.device_starts;
  device_started_ = std::chrono::steady_clock::now();
  stats_.first_poll_after_ms = -1;
  // The user code is the map key, so a duplicate would overwrite another sign-in's grant; codes
  // are drawn until one is free.
  std::string user_code = UserCodeLocked();
  while (grants_.contains(user_code)) user_code = UserCodeLocked();
  Grant grant{RandomToken("dvd_", 24), SysClock::now() + std::chrono::seconds(options_.device_expires_s)};
  if (options_.auto_approve) grant.status = Grant::Status::Approved;
  grants_[user_code] = grant;
  return {grant.device_code,         user_code,
          base_url + "/device",      base_url + "/device?code=" + user_code,
          options_.device_expires_s, options_.device_interval_s};
}

PollOutcome State::PollDevice(const std::string& device_code, api::TokenResponse& tokens) {
  std::lock_guard lock(mu_);
  ++stats_.token_polls;
  // Only the first poll after the latest StartDevice is timed, whichever device code it carries.
  if (stats_.first_poll_after_ms < 0) {
    stats_.first_poll_after_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - device_started_)
            .count();
  }
  // Grants are keyed by user code, so finding one by device code needs a search.
  auto it =
      std::find_if(grants_.begin(), grants_.end(), [&](const auto& g) { return g.second.device_code == device_code; });
  if (it == grants_.end()) return PollOutcome::Unknown;
  // Expiry is tested before the status: a grant approved in time but polled too late still ends as
  // Expired.
  if (SysClock::now() >= it->second.expires) {
    grants_.erase(it);
    return PollOutcome::Expired;
  }
  switch (it->second.status) {
    case Grant::Status::Pending:
      return PollOutcome::Pending;
    case Grant::Status::Denied:
      grants_.erase(it);
      return PollOutcome::Denied;
    case Grant::Status::Approved:
      grants_.erase(it);
      tokens = IssueLocked();
      return PollOutcome::Approved;
  }
  return PollOutcome::Unknown;
}

// The code as issued ("BCDF-GHJK") from what a person typed or copied: the
// terminal shows it letter-spaced, so spaces, a missing dash and lower case
// all name the same code.
namespace {
std::string NormalUserCode(std::string_view typed) {
  std::string letters;
  for (const char c : typed) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // "bcdf ghjk" becomes BCDFGHJK and then BCDF-GHJK. Any other length gets no dash here.
  if (letters.size() == 8) letters.insert(4, 1, '-');
  return letters;
}
}  // namespace

bool State::Decide(const std::string& user_code, bool approve) {
  std::lock_guard lock(mu_);
  auto it = grants_.find(NormalUserCode(user_code));
  if (it == grants_.end() || SysClock::now() >= it->second.expires) return false;
  // Until the grant is polled, a later decision replaces an earlier one.
  it->second.status = approve ? Grant::Status::Approved : Grant::Status::Denied;
  return true;
}

api::TokenResponse State::IssueLocked() {
  const auto now = SysClock::now();
  api::TokenResponse pair{RandomToken("dva_", 24), RandomToken("dvr_", 24),
                          ToTime(now + std::chrono::seconds(options_.access_ttl_s))};
  access_[pair.access_token] = now + std::chrono::seconds(options_.access_ttl_s);
  // The entry remembers its access token so that Refresh and Revoke can end both together.
  refresh_[pair.refresh_token] = {now + std::chrono::seconds(options_.refresh_ttl_s), {pair.access_token}};
  return pair;
}

bool State::AccessValid(const std::string& access_token) {
  std::lock_guard lock(mu_);
  auto it = access_.find(access_token);
  return it != access_.end() && SysClock::now() < it->second;
}

std::optional<api::TokenResponse> State::Refresh(const std::string& refresh_token) {
  std::lock_guard lock(mu_);
  ++stats_.refreshes;
  auto it = refresh_.find(refresh_token);
  if (it == refresh_.end()) return std::nullopt;
  // Read before the erase below, which invalidates the iterator.
  const bool live = SysClock::now() < it->second.expires;
  // Refresh tokens are single-use: the old pair ends either way.
  for (const auto& a : it->second.access_tokens) access_.erase(a);
  refresh_.erase(it);
  if (!live) return std::nullopt;
  return IssueLocked();
}

void State::Revoke(const std::string& refresh_token) {
  std::lock_guard lock(mu_);
  ++stats_.logouts;
  auto it = refresh_.find(refresh_token);
  if (it == refresh_.end()) return;
  for (const auto& a : it->second.access_tokens) access_.erase(a);
  refresh_.erase(it);
}

void State::ExpireAccessTokens() {
  std::lock_guard lock(mu_);
  // Refresh tokens are left alone, so a client can still recover through Refresh.
  for (auto& [token, expiry] : access_) expiry = SysClock::now() - std::chrono::seconds(1);
}

api::Me State::Me(const std::string& base_url) {
  std::lock_guard lock(mu_);
  api::Me me;
  me.id = "usr_" + options_.handle;
  me.handle = options_.handle;
  me.email = options_.handle + "@example.com";
  me.plan = FindPlan(options_.plan).value_or(api::Plan{});
  me.plan_expires_at = ToTime(SysClock::now() + std::chrono::hours(24 * 17));
  me.site_url = base_url;
  return me;
}

api::Usage State::Usage() {
  std::lock_guard lock(mu_);
  const api::Plan plan = FindPlan(options_.plan).value_or(api::Plan{});
  api::Usage u;
  u.plan = plan.name;
  u.period = "this month";
  u.credits_used = credits_used_;
  u.credits_total = plan.credits;
  // Charge can push the use past the total, so the remainder is held at zero: 1000 credits with
  // 1240 used gives 0, not -240.
  u.credits_remaining = std::max<int64_t>(0, plan.credits - credits_used_);
  u.resets_at = ToTime(SysClock::now() + std::chrono::hours(24 * 17));
  u.rpm = plan.rpm;
  return u;
}

// Needs no lock because options_ is const.
std::string State::PlanName() { return options_.plan; }

bool State::QuotaLeft() {
  std::lock_guard lock(mu_);
  return credits_used_ < FindPlan(options_.plan).value_or(api::Plan{}).credits;
}

api::UsageDelta State::Charge(int64_t prompt_tokens, int64_t completion_tokens, double multiplier) {
  std::lock_guard lock(mu_);
  // Credits are rounded up, with a minimum of one: 1200 + 300 tokens at multiplier 1.0 give 1.5,
  // booked as 2. There is no quota test here, so a turn can end above the limit.
  const double raw = static_cast<double>(prompt_tokens + completion_tokens) / 1000.0 * multiplier;
  const auto credits = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(raw)));
  credits_used_ += credits;
  return {prompt_tokens, completion_tokens, credits, credits_used_,
          FindPlan(options_.plan).value_or(api::Plan{}).credits};
}

Knobs State::CurrentKnobs() {
  std::lock_guard lock(mu_);
  return knobs_;
}

Result<> State::PatchKnobs(const nlohmann::json& patch) {
  std::lock_guard lock(mu_);
  return Merge(knobs_, patch);
}

void State::ResetKnobs() {
  std::lock_guard lock(mu_);
  knobs_ = start_knobs_;
}

Knobs State::TakeChatKnobs() {
  std::lock_guard lock(mu_);
  Knobs now = knobs_;
  // The copy taken above still has the fault, so this request gets it. With fault_times 2, two
  // requests get the fault and the second one clears it; with 0 the countdown is skipped and the
  // fault stays.
  if (!knobs_.chat_fault.empty() && knobs_.fault_times > 0 && --knobs_.fault_times == 0) {
    knobs_.chat_fault.clear();
  }
  return now;
}

Stats State::CurrentStats() {
  std::lock_guard lock(mu_);
  return stats_;
}

}  // namespace dovrel::devserver
