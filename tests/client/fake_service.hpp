// A stand-in for the service on 127.0.0.1: routes are set per test (also
// while running), every request is recorded, unknown routes answer 404.
#pragma once

#include <fmt/format.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/records.hpp"
#include "client/chat_request.hpp"

namespace dovrel::client::testing {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

struct SeenRequest {
  std::string method;
  std::string path;
  std::string body;
  httplib::Headers headers;

  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string("<absent>") : it->second;
  }
};

class FakeService {
 public:
  FakeService() {
    auto route = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    server_.Get(".*", route);
    server_.Post(".*", route);
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would be lost, and the join would wait forever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeService() { Stop(); }
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  /// Stops listening; later requests find nobody at the port.
  void Stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

  std::string URL() const { return fmt::format("http://127.0.0.1:{}", port_); }

  void Handle(const std::string& method, const std::string& path, Handler h) {
    std::lock_guard lock(mu_);
    routes_[method + " " + path] = std::move(h);
  }

  std::vector<SeenRequest> Seen() const {
    std::lock_guard lock(mu_);
    return seen_;
  }

  int Count(const std::string& path) const {
    std::lock_guard lock(mu_);
    int n = 0;
    for (const auto& r : seen_) n += r.path == path ? 1 : 0;
    return n;
  }

 private:
  void Dispatch(const httplib::Request& req, httplib::Response& res) {
    Handler h;
    {
      std::lock_guard lock(mu_);
      seen_.push_back({req.method, req.path, req.body, req.headers});
      auto it = routes_.find(req.method + " " + req.path);
      if (it != routes_.end()) h = it->second;
    }
    if (h) {
      h(req, res);
      return;
    }
    res.status = 404;
    res.set_content(R"({"error":{"code":"not_found","message":"no such route"}})", "application/json");
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mu_;
  std::map<std::string, Handler> routes_;
  std::vector<SeenRequest> seen_;
};

/// Holds a handler back until the test releases it (or ten seconds pass).
/// It must outlive the service's threads, which may still be waking up
/// inside `Wait` after the test body has returned: a fixture member declared
/// before the service, or a `MakeGate` pointer captured by value.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }
  void Release() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

inline std::shared_ptr<Gate> MakeGate() { return std::make_shared<Gate>(); }

/// The body of a chat request for `messages`.
inline std::string ChatBody(std::string_view model, const std::vector<Message>& messages) {
  return ChatRequestBody(model, {messages});
}

/// A handler answering `status` with `body` as JSON.
inline Handler Reply(int status, std::string body) {
  return [status, body = std::move(body)](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, "application/json");
  };
}

inline api::Time In(std::chrono::seconds d) {
  return std::chrono::time_point_cast<api::Time::duration>(std::chrono::system_clock::now() + d);
}

/// A token pair whose access token lives `life` from now.
inline api::TokenResponse Pair(std::string access, std::string refresh, std::chrono::seconds life) {
  return {std::move(access), std::move(refresh), In(life)};
}

}  // namespace dovrel::client::testing
