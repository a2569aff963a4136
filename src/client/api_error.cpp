/*
 * Turns a service refusal into an Error and back: MakeAPIError attaches the payload, IsCode looks
 * it up again.
 */
#include "client/api_error.hpp"

#include <charconv>

namespace dovrel::client {

const Error ErrNotLoggedIn = Error::Sentinel("not logged in, run: dovrel login");

Error MakeAPIError(APIError e) {
  // Copied rather than moved, since the payload keeps the message too.
  std::string message = e.message;
  return Error::WithPayload(std::move(message), std::move(e));
}

bool IsCode(const Error& err, std::string_view code) {
  const APIError* api = err.As<APIError>();
  return api != nullptr && api->code == code;
}

std::chrono::seconds ParseRetryAfter(std::string_view value) {
  // from_chars takes a leading '-' but not '+'; an explicit plus is still a number.
  if (value.starts_with('+')) {
    value.remove_prefix(1);
    // Without this check "+-5" would pass as -5, because from_chars accepts the minus.
    if (value.starts_with('-') || value.starts_with('+')) return std::chrono::seconds(0);
  }
  int64_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // The whole text must be the number: "120" gives 120 s, "120s" or a value past int64 gives zero.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
    return std::chrono::seconds(0);
  }
  return std::chrono::seconds(n);
}

}  // namespace dovrel::client
