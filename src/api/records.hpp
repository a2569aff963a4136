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
#include <type_traits>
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

// --- JSON members of each record, in wire order -----------------------------
// The conversions in api/json.hpp walk these lists in both directions.

using json_detail::Member;

constexpr auto Fields(std::type_identity<Plan>) {
  return json_detail::Members<Plan>("Plan", Member{"id", &Plan::ID}, Member{"name", &Plan::Name},
                                   Member{"credits", &Plan::Credits}, Member{"rpm", &Plan::RPM},
                                   Member{"models", &Plan::Models});
}

constexpr auto Fields(std::type_identity<Me>) {
  return json_detail::Members<Me>("Me", Member{"id", &Me::ID}, Member{"handle", &Me::Handle},
                                 Member{"email", &Me::Email, json_detail::kOmitEmpty},
                                 Member{"plan", &Me::Plan},
                                 Member{"plan_expires_at", &Me::PlanExpiresAt},
                                 Member{"site_url", &Me::SiteURL, json_detail::kOmitEmpty});
}

constexpr auto Fields(std::type_identity<Usage>) {
  return json_detail::Members<Usage>(
      "Usage", Member{"plan", &Usage::Plan}, Member{"period", &Usage::Period},
      Member{"credits_used", &Usage::CreditsUsed}, Member{"credits_total", &Usage::CreditsTotal},
      Member{"credits_remaining", &Usage::CreditsRemaining},
      Member{"resets_at", &Usage::ResetsAt}, Member{"rpm", &Usage::RPM});
}

constexpr auto Fields(std::type_identity<UsageDelta>) {
  return json_detail::Members<UsageDelta>(
      "UsageDelta", Member{"prompt_tokens", &UsageDelta::PromptTokens},
      Member{"completion_tokens", &UsageDelta::CompletionTokens},
      Member{"credits", &UsageDelta::Credits}, Member{"credits_used", &UsageDelta::CreditsUsed},
      Member{"credits_total", &UsageDelta::CreditsTotal});
}

constexpr auto Fields(std::type_identity<UsageEvent>) {
  return json_detail::Members<UsageEvent>("UsageEvent", Member{"dovrel", &UsageEvent::Dovrel});
}

constexpr auto Fields(std::type_identity<Model>) {
  return json_detail::Members<Model>(
      "Model", Member{"alias", &Model::Alias}, Member{"description", &Model::Description},
      Member{"context_window", &Model::ContextWindow},
      Member{"cost_multiplier", &Model::CostMultiplier}, Member{"min_plan", &Model::MinPlan},
      Member{"allowed", &Model::Allowed}, Member{"available", &Model::Available});
}

constexpr auto Fields(std::type_identity<DeviceStartResponse>) {
  using R = DeviceStartResponse;
  return json_detail::Members<R>(
      "DeviceStartResponse", Member{"device_code", &R::DeviceCode},
      Member{"user_code", &R::UserCode}, Member{"verification_uri", &R::VerificationURI},
      Member{"verification_uri_complete", &R::VerificationURIComplete},
      Member{"expires_in", &R::ExpiresIn}, Member{"interval", &R::Interval});
}

constexpr auto Fields(std::type_identity<DeviceTokenRequest>) {
  return json_detail::Members<DeviceTokenRequest>(
      "DeviceTokenRequest", Member{"device_code", &DeviceTokenRequest::DeviceCode});
}

constexpr auto Fields(std::type_identity<RefreshRequest>) {
  return json_detail::Members<RefreshRequest>(
      "RefreshRequest", Member{"refresh_token", &RefreshRequest::RefreshToken});
}

constexpr auto Fields(std::type_identity<TokenResponse>) {
  return json_detail::Members<TokenResponse>(
      "TokenResponse", Member{"access_token", &TokenResponse::AccessToken},
      Member{"refresh_token", &TokenResponse::RefreshToken},
      Member{"expires_at", &TokenResponse::ExpiresAt});
}

constexpr auto Fields(std::type_identity<Error>) {
  return json_detail::Members<Error>("Error", Member{"code", &Error::Code},
                                    Member{"message", &Error::Message});
}

constexpr auto Fields(std::type_identity<ErrorBody>) {
  return json_detail::Members<ErrorBody>("ErrorBody", Member{"error", &ErrorBody::Error});
}

}  // namespace dovrel::api
