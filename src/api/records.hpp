// The records exchanged with the service: account, plan, usage, model
// catalogue, device sign-in, token pair, error envelope and the per-turn
// usage event. Shared by the client and the reference service, so the JSON
// member names here are the wire format. Conversions work with both
// nlohmann::json and nlohmann::ordered_json; written members follow the
// field order when the target keeps order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/json.hpp"
#include "api/time.hpp"

namespace dovrel::api {

struct Plan {
  std::string ID;
  std::string Name;  // displayed upper-cased
  int64_t Credits = 0;
  int64_t RPM = 0;
  std::vector<std::string> Models;
};

/// The signed-in account. An empty `ID` means no account at all.
struct Me {
  std::string ID;
  std::string Handle;
  std::string Email;  // omitted when empty
  api::Plan Plan;
  std::optional<Time> PlanExpiresAt;  // absent or null: no renewal
  std::string SiteURL;  // omitted when empty
};

/// The current billing period.
struct Usage {
  std::string Plan;
  std::string Period;
  int64_t CreditsUsed = 0;
  int64_t CreditsTotal = 0;
  int64_t CreditsRemaining = 0;
  Time ResetsAt{};
  int64_t RPM = 0;
};

/// The cost of one chat turn. `CreditsTotal` 0: the event carries no account totals.
struct UsageDelta {
  int64_t PromptTokens = 0;
  int64_t CompletionTokens = 0;
  int64_t Credits = 0;
  int64_t CreditsUsed = 0;
  int64_t CreditsTotal = 0;
};

/// One stream event {"dovrel": UsageDelta}; the member must come first on the wire.
struct UsageEvent {
  UsageDelta Dovrel;
};

/// One catalogue entry; usable when both `Allowed` and `Available`.
struct Model {
  std::string Alias;
  std::string Description;
  int64_t ContextWindow = 0;
  double CostMultiplier = 0;
  std::string MinPlan;
  bool Allowed = false;
  bool Available = false;

  bool Usable() const { return Allowed && Available; }
};

struct DeviceStartResponse {
  std::string DeviceCode;  // never shown
  std::string UserCode;
  std::string VerificationURI;
  std::string VerificationURIComplete;
  int64_t ExpiresIn = 0;
  int64_t Interval = 0;  // below 1 counts as 1
};

struct DeviceTokenRequest {
  std::string DeviceCode;
};

struct RefreshRequest {
  std::string RefreshToken;
};

/// The token pair. Always written with all three members, also when empty.
struct TokenResponse {
  std::string AccessToken;
  std::string RefreshToken;
  Time ExpiresAt{};
};

struct Error {
  std::string Code;
  std::string Message;
};

/// The error envelope {"error": Error} of any non-success answer.
struct ErrorBody {
  api::Error Error;
};

// --- JSON conversions (found by nlohmann through argument-dependent lookup) ---

template <class J>
void to_json(J& j, const Plan& v) {
  j = J{{"id", v.ID}, {"name", v.Name}, {"credits", v.Credits}, {"rpm", v.RPM}, {"models", v.Models}};
}
template <class J>
void from_json(const J& j, Plan& v) {
  json_detail::RequireObject(j, "Plan");
  json_detail::Read(j, "id", v.ID);
  json_detail::Read(j, "name", v.Name);
  json_detail::Read(j, "credits", v.Credits);
  json_detail::Read(j, "rpm", v.RPM);
  json_detail::Read(j, "models", v.Models);
}

template <class J>
void to_json(J& j, const Me& v) {
  j = J::object();
  j["id"] = v.ID;
  j["handle"] = v.Handle;
  if (!v.Email.empty()) j["email"] = v.Email;
  j["plan"] = v.Plan;
  if (v.PlanExpiresAt) j["plan_expires_at"] = FormatTime(*v.PlanExpiresAt);
  if (!v.SiteURL.empty()) j["site_url"] = v.SiteURL;
}
template <class J>
void from_json(const J& j, Me& v) {
  json_detail::RequireObject(j, "Me");
  json_detail::Read(j, "id", v.ID);
  json_detail::Read(j, "handle", v.Handle);
  json_detail::Read(j, "email", v.Email);
  json_detail::Read(j, "plan", v.Plan);
  json_detail::ReadTime(j, "plan_expires_at", v.PlanExpiresAt);
  json_detail::Read(j, "site_url", v.SiteURL);
}

template <class J>
void to_json(J& j, const Usage& v) {
  j = J{{"plan", v.Plan},
        {"period", v.Period},
        {"credits_used", v.CreditsUsed},
        {"credits_total", v.CreditsTotal},
        {"credits_remaining", v.CreditsRemaining},
        {"resets_at", FormatTime(v.ResetsAt)},
        {"rpm", v.RPM}};
}
template <class J>
void from_json(const J& j, Usage& v) {
  json_detail::RequireObject(j, "Usage");
  json_detail::Read(j, "plan", v.Plan);
  json_detail::Read(j, "period", v.Period);
  json_detail::Read(j, "credits_used", v.CreditsUsed);
  json_detail::Read(j, "credits_total", v.CreditsTotal);
  json_detail::Read(j, "credits_remaining", v.CreditsRemaining);
  json_detail::ReadTime(j, "resets_at", v.ResetsAt);
  json_detail::Read(j, "rpm", v.RPM);
}

template <class J>
void to_json(J& j, const UsageDelta& v) {
  j = J{{"prompt_tokens", v.PromptTokens},
        {"completion_tokens", v.CompletionTokens},
        {"credits", v.Credits},
        {"credits_used", v.CreditsUsed},
        {"credits_total", v.CreditsTotal}};
}
template <class J>
void from_json(const J& j, UsageDelta& v) {
  json_detail::RequireObject(j, "UsageDelta");
  json_detail::Read(j, "prompt_tokens", v.PromptTokens);
  json_detail::Read(j, "completion_tokens", v.CompletionTokens);
  json_detail::Read(j, "credits", v.Credits);
  json_detail::Read(j, "credits_used", v.CreditsUsed);
  json_detail::Read(j, "credits_total", v.CreditsTotal);
}

template <class J>
void to_json(J& j, const UsageEvent& v) {
  j = J{{"dovrel", v.Dovrel}};
}
template <class J>
void from_json(const J& j, UsageEvent& v) {
  json_detail::RequireObject(j, "UsageEvent");
  json_detail::Read(j, "dovrel", v.Dovrel);
}

template <class J>
void to_json(J& j, const Model& v) {
  j = J{{"alias", v.Alias},
        {"description", v.Description},
        {"context_window", v.ContextWindow},
        {"cost_multiplier", v.CostMultiplier},
        {"min_plan", v.MinPlan},
        {"allowed", v.Allowed},
        {"available", v.Available}};
}
template <class J>
void from_json(const J& j, Model& v) {
  json_detail::RequireObject(j, "Model");
  json_detail::Read(j, "alias", v.Alias);
  json_detail::Read(j, "description", v.Description);
  json_detail::Read(j, "context_window", v.ContextWindow);
  json_detail::Read(j, "cost_multiplier", v.CostMultiplier);
  json_detail::Read(j, "min_plan", v.MinPlan);
  json_detail::Read(j, "allowed", v.Allowed);
  json_detail::Read(j, "available", v.Available);
}

template <class J>
void to_json(J& j, const DeviceStartResponse& v) {
  j = J{{"device_code", v.DeviceCode},
        {"user_code", v.UserCode},
        {"verification_uri", v.VerificationURI},
        {"verification_uri_complete", v.VerificationURIComplete},
        {"expires_in", v.ExpiresIn},
        {"interval", v.Interval}};
}
template <class J>
void from_json(const J& j, DeviceStartResponse& v) {
  json_detail::RequireObject(j, "DeviceStartResponse");
  json_detail::Read(j, "device_code", v.DeviceCode);
  json_detail::Read(j, "user_code", v.UserCode);
  json_detail::Read(j, "verification_uri", v.VerificationURI);
  json_detail::Read(j, "verification_uri_complete", v.VerificationURIComplete);
  json_detail::Read(j, "expires_in", v.ExpiresIn);
  json_detail::Read(j, "interval", v.Interval);
}

template <class J>
void to_json(J& j, const DeviceTokenRequest& v) {
  j = J{{"device_code", v.DeviceCode}};
}
template <class J>
void from_json(const J& j, DeviceTokenRequest& v) {
  json_detail::RequireObject(j, "DeviceTokenRequest");
  json_detail::Read(j, "device_code", v.DeviceCode);
}

template <class J>
void to_json(J& j, const RefreshRequest& v) {
  j = J{{"refresh_token", v.RefreshToken}};
}
template <class J>
void from_json(const J& j, RefreshRequest& v) {
  json_detail::RequireObject(j, "RefreshRequest");
  json_detail::Read(j, "refresh_token", v.RefreshToken);
}

template <class J>
void to_json(J& j, const TokenResponse& v) {
  j = J{{"access_token", v.AccessToken},
        {"refresh_token", v.RefreshToken},
        {"expires_at", FormatTime(v.ExpiresAt)}};
}
template <class J>
void from_json(const J& j, TokenResponse& v) {
  json_detail::RequireObject(j, "TokenResponse");
  json_detail::Read(j, "access_token", v.AccessToken);
  json_detail::Read(j, "refresh_token", v.RefreshToken);
  json_detail::ReadTime(j, "expires_at", v.ExpiresAt);
}

template <class J>
void to_json(J& j, const Error& v) {
  j = J{{"code", v.Code}, {"message", v.Message}};
}
template <class J>
void from_json(const J& j, Error& v) {
  json_detail::RequireObject(j, "Error");
  json_detail::Read(j, "code", v.Code);
  json_detail::Read(j, "message", v.Message);
}

template <class J>
void to_json(J& j, const ErrorBody& v) {
  j = J{{"error", v.Error}};
}
template <class J>
void from_json(const J& j, ErrorBody& v) {
  json_detail::RequireObject(j, "ErrorBody");
  json_detail::Read(j, "error", v.Error);
}

}  // namespace dovrel::api
