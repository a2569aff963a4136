// How the service's refusals reach callers: every non-success answer becomes
// an Error whose message is the service's own text and whose payload is an
// APIError with the status, the machine-readable code and the Retry-After wait.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::client {

/// A non-success answer. Reached through `err.As<APIError>()`, also when wrapped.
struct APIError {
  int status = 0;
  std::string code;                     // "code" of the error envelope; empty when there was none
  std::string message;                  // the envelope's message, else "server returned HTTP <status>"
  std::chrono::seconds retry_after{0};  // zero unless Retry-After is a decimal integer
};

/// "not logged in, run: dovrel login"; recognise it with `err.Is(ErrNotLoggedIn)`.
extern const Error ErrNotLoggedIn;

/// The Error value for `e`: its message is `e.Message`, its payload `e`.
Error MakeAPIError(APIError e);

/// True when `err` is, or wraps, an APIError whose Code equals `code` exactly.
bool IsCode(const Error& err, std::string_view code);

/// The Retry-After header read as whole seconds: a decimal integer with an
/// optional sign; an HTTP date or any other text gives zero.
std::chrono::seconds ParseRetryAfter(std::string_view value);

}  // namespace dovrel::client
