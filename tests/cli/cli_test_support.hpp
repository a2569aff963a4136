// What the command-line tests share: a signed-in (or not) client against a
// loopback stand-in of the service, and a run environment in a throw-away
// home folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/env.hpp"
#include "client/client.hpp"
#include "client/fake_service.hpp"
#include "client/memory_store.hpp"
#include "config/config.hpp"
#include "support/temp_home.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace dovrel::cli::testing {

using client::testing::FakeService;
using client::testing::Pair;
using client::testing::Reply;

inline constexpr const char* kMe = R"({"id":"u1","handle":"ada","plan":{"id":"pro","name":"Pro"}})";
inline constexpr const char* kUsage = R"({"credits_used":1240,"credits_total":5000})";
inline constexpr const char* kModels =
    R"([{"alias":"deepseek-chat","allowed":true,"available":true},
        {"alias":"deepseek-reasoner","allowed":false,"available":true},
        {"alias":"qwen-coder","allowed":true,"available":false},
        {"alias":"kimi-k2","allowed":true,"available":true}])";

class ServiceTest : public dovrel::testing::TempHomeTest {
 protected:
  void SignIn() { ASSERT_TRUE(store_->Save(Pair("acc-1", "ref-1", std::chrono::hours(1)))); }

  void ServeAccount() {
    svc_.Handle("GET", "/v1/me", Reply(200, kMe));
    svc_.Handle("GET", "/v1/me/usage", Reply(200, kUsage));
    svc_.Handle("GET", "/v1/models", Reply(200, kModels));
  }

  /// A run environment for the fake's URL (as configured: with a trailing "/").
  cli::Env ServiceEnv() const {
    config::Config cfg = config::Default();
    cfg.api_url = svc_.URL() + "/";
    cli::Env e;
    e.cfg = cfg;
    e.styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
    e.cwd = Cwd();
    return e;
  }

  FakeService svc_;
  std::shared_ptr<client::MemoryStore> store_ = std::make_shared<client::MemoryStore>();
  // Declared after the service so its connections close before the service stops.
  std::shared_ptr<client::Client> client_ = client::Client::New(svc_.URL(), store_);
  Context ctx_ = Context::Background();
};

}  // namespace dovrel::cli::testing
