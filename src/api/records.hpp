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
  std::string id;
  std::string name;  // displayed upper-cased
  int64_t credits = 0;
  int64_t rpm = 0;
  std::vector<std::string> models;
};

/// The signed-in account. An empty `ID` means no account at all.
struct Me {
  std::string id;
  std::string handle;
  std::string email;  // omitted when empty
  api::Plan plan;
  std::optional<Time> plan_expires_at;  // absent or null: no renewal
  std::string site_url;                 // omitted when empty
};

/// The current billing period.
struct Usage {
  std::string plan;
  std::string period;
  int64_t credits_used = 0;
  int64_t credits_total = 0;
  int64_t credits_remaining = 0;
  Time resets_at{};
  int64_t rpm = 0;
};

/// The cost of one chat turn. `CreditsTotal` 0: the event carries no account totals.
struct UsageDelta {
  int64_t prompt_tokens = 0;
  int64_t completion_tokens = 0;
  int64_t credits = 0;
  int64_t credits_used = 0;
  int64_t credits_total = 0;
};

/// One stream event {"dovrel": UsageDelta}; the member must come first on the wire.
struct UsageEvent {
  UsageDelta dovrel;
};

/// One catalogue entry; usable when both `Allowed` and `Available`.
struct Model {
  std::string alias;
  std::string description;
  int64_t context_window = 0;
  double cost_multiplier = 0;
  std::string min_plan;
  bool allowed = false;
  bool available = false;

  bool Usable() const { return allowed && available; }
};

struct DeviceStartResponse {
  std::string device_code;  // never shown
  std::string user_code;
  std::string verification_uri;
  std::string verification_uri_complete;
  int64_t expires_in = 0;
  int64_t interval = 0;  // below 1 counts as 1
};

struct DeviceTokenRequest {
  std::string device_code;
};

struct RefreshRequest {
  std::string refresh_token;
};

/// The token pair. Always written with all three members, also when empty.
struct TokenResponse {
  std::string access_token;
  std::string refresh_token;
  Time expires_at{};
};

struct Error {
  std::string code;
  std::string message;
};

/// The error envelope {"error": Error} of any non-success answer.
struct ErrorBody {
  api::Error error;
};

// --- JSON members of each record, in wire order -----------------------------
// The conversions in api/json.hpp walk these lists in both directions.

using json_detail::Member;

constexpr auto Fields(std::type_identity<Plan>) {
  return json_detail::Members<Plan>("Plan", Member{"id", &Plan::id}, Member{"name", &Plan::name},
                                    Member{"credits", &Plan::credits}, Member{"rpm", &Plan::rpm},
                                    Member{"models", &Plan::models});
}

constexpr auto Fields(std::type_identity<Me>) {
  return json_detail::Members<Me>("Me", Member{"id", &Me::id}, Member{"handle", &Me::handle},
                                  Member{"email", &Me::email, json_detail::kOmitEmpty}, Member{"plan", &Me::plan},
                                  Member{"plan_expires_at", &Me::plan_expires_at},
                                  Member{"site_url", &Me::site_url, json_detail::kOmitEmpty});
}

constexpr auto Fields(std::type_identity<Usage>) {
  return json_detail::Members<Usage>("Usage", Member{"plan", &Usage::plan}, Member{"period", &Usage::period},
                                     Member{"credits_used", &Usage::credits_used},
                                     Member{"credits_total", &Usage::credits_total},
                                     Member{"credits_remaining", &Usage::credits_remaining},
                                     Member{"resets_at", &Usage::resets_at}, Member{"rpm", &Usage::rpm});
}

constexpr auto Fields(std::type_identity<UsageDelta>) {
  return json_detail::Members<UsageDelta>(
      "UsageDelta", Member{"prompt_tokens", &UsageDelta::prompt_tokens},
      Member{"completion_tokens", &UsageDelta::completion_tokens}, Member{"credits", &UsageDelta::credits},
      Member{"credits_used", &UsageDelta::credits_used}, Member{"credits_total", &UsageDelta::credits_total});
}

constexpr auto Fields(std::type_identity<UsageEvent>) {
  return json_detail::Members<UsageEvent>("UsageEvent", Member{"dovrel", &UsageEvent::dovrel});
}

constexpr auto Fields(std::type_identity<Model>) {
  return json_detail::Members<Model>(
      "Model", Member{"alias", &Model::alias}, Member{"description", &Model::description},
      Member{"context_window", &Model::context_window}, Member{"cost_multiplier", &Model::cost_multiplier},
      Member{"min_plan", &Model::min_plan}, Member{"allowed", &Model::allowed}, Member{"available", &Model::available});
}

constexpr auto Fields(std::type_identity<DeviceStartResponse>) {
  using R = DeviceStartResponse;
  return json_detail::Members<R>("DeviceStartResponse", Member{"device_code", &R::device_code},
                                 Member{"user_code", &R::user_code}, Member{"verification_uri", &R::verification_uri},
                                 Member{"verification_uri_complete", &R::verification_uri_complete},
                                 Member{"expires_in", &R::expires_in}, Member{"interval", &R::interval});
}

constexpr auto Fields(std::type_identity<DeviceTokenRequest>) {
  return json_detail::Members<DeviceTokenRequest>("DeviceTokenRequest",
                                                  Member{"device_code", &DeviceTokenRequest::device_code});
}

constexpr auto Fields(std::type_identity<RefreshRequest>) {
  return json_detail::Members<RefreshRequest>("RefreshRequest",
                                              Member{"refresh_token", &RefreshRequest::refresh_token});
}

constexpr auto Fields(std::type_identity<TokenResponse>) {
  return json_detail::Members<TokenResponse>("TokenResponse", Member{"access_token", &TokenResponse::access_token},
                                             Member{"refresh_token", &TokenResponse::refresh_token},
                                             Member{"expires_at", &TokenResponse::expires_at});
}

constexpr auto Fields(std::type_identity<Error>) {
  return json_detail::Members<Error>("Error", Member{"code", &Error::code}, Member{"message", &Error::message});
}

constexpr auto Fields(std::type_identity<ErrorBody>) {
  return json_detail::Members<ErrorBody>("ErrorBody", Member{"error", &ErrorBody::error});
}

}  // namespace dovrel::api
