// A TokenStore that lives in memory, for tests and tools that must not touch
// the user's credential store. It keeps the same rule as the real store: a
// pair without refresh token counts as nothing stored.
#pragma once

#include <mutex>
#include <optional>

#include "client/token_store.hpp"

namespace dovrel::client {

class MemoryStore : public TokenStore {
 public:
  MemoryStore() = default;
  explicit MemoryStore(api::TokenResponse tok) : tok_(std::move(tok)) {}

  Result<> Clear() override {
    std::lock_guard lock(mu_);
    ++clears_;
    tok_.reset();
    return {};
  }

  Result<api::TokenResponse> Load() override {
    std::lock_guard lock(mu_);
    if (!tok_ || tok_->refresh_token.empty()) return Fail("no saved session");
    return *tok_;
  }

  Result<> Save(const api::TokenResponse& tok) override {
    std::lock_guard lock(mu_);
    if (save_error_) return Fail(*save_error_);
    tok_ = tok;
    return {};
  }

  /// What is stored now (also a pair Load would refuse).
  std::optional<api::TokenResponse> Stored() const {
    std::lock_guard lock(mu_);
    return tok_;
  }
  int Clears() const {
    std::lock_guard lock(mu_);
    return clears_;
  }
  /// Makes every later Save fail with `err` (nullopt: succeed again).
  void FailSaves(std::optional<Error> err) {
    std::lock_guard lock(mu_);
    save_error_ = std::move(err);
  }

 private:
  mutable std::mutex mu_;
  std::optional<api::TokenResponse> tok_;
  std::optional<Error> save_error_;
  int clears_ = 0;
};

}  // namespace dovrel::client
