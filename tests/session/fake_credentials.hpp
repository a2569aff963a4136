// An in-memory credential store with switchable failures, so the session
// store's rules can be tested without any keyring.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/credentials.hpp"

namespace dovrel::session {

// One mutex guards both the entries and the switchable error. The overridden calls check that
// error first, while Put, Raw and Size ignore it, so a test can prepare and inspect entries during
// a simulated failure.
class FakeCredentials : public platform::Credentials {
 public:
  Result<std::string> Get(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mu_);
    if (fail_) return Fail(*fail_);
    auto it = entries_.find(Key(service, user));
    if (it == entries_.end()) return Fail(platform::ErrCredentialNotFound);
    return it->second;
  }
  Result<void> Set(std::string_view service, std::string_view user, std::string_view secret) override {
    std::lock_guard lock(mu_);
    // Returns before the map is touched, so a failed Set leaves the old secret in place.
    if (fail_) return Fail(*fail_);
    entries_[Key(service, user)] = std::string(secret);
    return {};
  }
  Result<void> Delete(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mu_);
    if (fail_) return Fail(*fail_);
    // Deleting an absent entry is an error, so a second Delete of the same entry reports not
    // found.
    if (entries_.erase(Key(service, user)) == 0) return Fail(platform::ErrCredentialNotFound);
    return {};
  }

  // Reflects only the switched error and writes no probe entry, so Size stays the same.
  Result<void> CheckWritable() override {
    std::lock_guard lock(mu_);
    if (fail_) return Fail(*fail_);
    return {};
  }

  /// Every later call fails with `err` (nullopt: works again).
  void FailWith(std::optional<Error> err) {
    std::lock_guard lock(mu_);
    fail_ = std::move(err);
  }
  void Put(std::string_view service, std::string_view user, std::string secret) {
    std::lock_guard lock(mu_);
    entries_[Key(service, user)] = std::move(secret);
  }
  std::optional<std::string> Raw(std::string_view service, std::string_view user) const {
    std::lock_guard lock(mu_);
    auto it = entries_.find(Key(service, user));
    // Tells a missing entry (nullopt) from a stored empty secret.
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  size_t Size() const {
    std::lock_guard lock(mu_);
    return entries_.size();
  }

 private:
  // Keeping the two parts separate means ("ab", "c") and ("a", "bc") cannot collide.
  static std::pair<std::string, std::string> Key(std::string_view s, std::string_view u) {
    return {std::string(s), std::string(u)};
  }
  // Mutable so that the const readers can lock it.
  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  std::optional<Error> fail_;
};

}  // namespace dovrel::session
