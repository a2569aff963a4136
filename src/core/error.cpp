/*
 * Gives each constructed error its own heap integer, whose address is its identity: copies share
 * it, while Wrap makes a new one and links to the cause.
 */
#include "core/error.hpp"

namespace dovrel {

Error::Error(std::string message) : message_(std::move(message)), identity_(std::make_shared<const int>(0)) {}

Error Error::Sentinel(std::string message) { return Error(std::move(message)); }

Error Error::Wrap(std::string_view prefix, const Error& cause) {
  Error e(std::string(prefix) + ": " + cause.Message());
  e.cause_ = std::make_shared<const Error>(cause);
  return e;
}

bool Error::Is(const Error& target) const {
  // Without this test, two default errors would match through their null identities.
  if (!target.identity_) return false;
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->identity_ == target.identity_) return true;
  }
  return false;
}

}  // namespace dovrel
