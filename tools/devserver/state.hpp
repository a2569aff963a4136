// Everything the reference service remembers while it runs: one account,
// its device grants and token pairs, the credits of the period, the knobs
// and a few counters that tests read back. All members are guarded by one
// lock; every operation is safe to call from the server's worker threads.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>

#include "api/records.hpp"
#include "knobs.hpp"
#include "options.hpp"

namespace dovrel::devserver {

using SysClock = std::chrono::system_clock;

enum class PollOutcome { Pending, Approved, Denied, Expired, Unknown };

/// Counters and the last chat request, served by GET /_dev/stats.
struct Stats {
  int device_starts = 0;
  int token_polls = 0;
  // Milliseconds from the latest sign-in start to its first poll; -1 before that poll.
  long long first_poll_after_ms = -1;
  int refreshes = 0;
  int logouts = 0;
  int chats = 0;
  int health_checks = 0;
  nlohmann::json last_chat;  // the body of the latest chat request
  std::string last_user_agent;
};

class State {
 public:
  explicit State(const Options& options);

  // --- device sign-in ---
  api::DeviceStartResponse StartDevice(const std::string& base_url);
  /// The outcome of a poll; on `Approved` the grant is used up and `tokens` filled.
  PollOutcome PollDevice(const std::string& device_code, api::TokenResponse& tokens);
  /// Approves or denies a pending code, typed with or without its dash and
  /// the spaces the terminal shows it with, in any case; false when the code
  /// is unknown or expired.
  bool Decide(const std::string& user_code, bool approve);

  // --- tokens ---
  bool AccessValid(const std::string& access_token);
  /// A new pair for a live refresh token (which is used up), else nullopt.
  std::optional<api::TokenResponse> Refresh(const std::string& refresh_token);
  void Revoke(const std::string& refresh_token);
  /// Makes every access token stale, so the next authorised call gets 401.
  void ExpireAccessTokens();

  // --- account ---
  api::Me Me(const std::string& base_url);
  api::Usage Usage();
  std::string PlanName();
  bool QuotaLeft();
  /// Books a turn's tokens and returns the usage event of it.
  api::UsageDelta Charge(int64_t prompt_tokens, int64_t completion_tokens, double multiplier);

  // --- knobs and counters ---
  Knobs CurrentKnobs();
  Result<> PatchKnobs(const nlohmann::json& patch);
  void ResetKnobs();
  /// The fault of this chat request ("" for none), counting down `fault_times`.
  Knobs TakeChatKnobs();
  Stats CurrentStats();
  template <class F>
  void Count(F&& update) {
    std::lock_guard lock(mu_);
    update(stats_);
  }

 private:
  struct Grant {
    std::string device_code;
    SysClock::time_point expires;
    enum class Status { Pending, Approved, Denied } status = Status::Pending;
  };
  struct RefreshEntry {
    SysClock::time_point expires;
    std::vector<std::string> access_tokens;
  };

  api::TokenResponse IssueLocked();
  std::string RandomToken(std::string_view prefix, int bytes);
  std::string UserCodeLocked();

  const Options options_;
  const Knobs start_knobs_;
  std::mutex mu_;
  std::mt19937_64 rng_;
  std::map<std::string, Grant> grants_;                 // by user code
  std::map<std::string, SysClock::time_point> access_;  // access token -> expiry
  std::map<std::string, RefreshEntry> refresh_;
  int64_t credits_used_ = 0;
  Knobs knobs_;
  Stats stats_;
  std::chrono::steady_clock::time_point device_started_{};
};

}  // namespace dovrel::devserver
