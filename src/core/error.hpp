// Errors are values: a short lower-case message, an optional cause and an
// identity that survives wrapping, so callers can ask "is this, somewhere in
// its chain, ErrNotLoggedIn?" without comparing texts.
#pragma once

#include <any>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace dovrel {

class Error {
 public:
  Error() = default;
  /// A fresh error with no identity of its own beyond this value and its copies.
  explicit Error(std::string message);

  /// A shared error value recognised by identity (`ErrNotLoggedIn` and friends).
  /// Every copy, and every error wrapping a copy, answers `Is(sentinel)`.
  static Error Sentinel(std::string message);

  /// "prefix: cause" — keeps `cause` reachable for `Is` and `As`.
  static Error Wrap(std::string_view prefix, const Error& cause);

  /// An error that carries a typed payload (for example an API error record),
  /// retrievable with `As<T>()` also when wrapped.
  template <class T>
  static Error WithPayload(std::string message, T payload) {
    Error e(std::move(message));
    e.payload_ = std::make_shared<const std::any>(std::move(payload));
    return e;
  }

  const std::string& Message() const { return message_; }
  const Error* Cause() const { return cause_.get(); }

  /// True when this error or any error in its cause chain shares `target`'s identity.
  bool Is(const Error& target) const;

  /// The first payload of type T along the cause chain, or nullptr.
  template <class T>
  const T* As() const {
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
      if (e->payload_) {
        if (const T* p = std::any_cast<T>(e->payload_.get())) return p;
      }
    }
    return nullptr;
  }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
  std::shared_ptr<const int> identity_;
  std::shared_ptr<const std::any> payload_;
};

template <class T = void>
using Result = std::expected<T, Error>;

/// Shorthand for returning an error from a function that yields `Result<T>`.
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Fail(std::string message) { return std::unexpected<Error>(Error(std::move(message))); }

}  // namespace dovrel
