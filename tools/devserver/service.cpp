#include "service.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dovrel::devserver {

void PrepareRequests(httplib::Server& server, Service& service) {
  // This httplib reads such a request's body until the peer closes the
  // connection, which stalls a keep-alive client for the read time-out. The
  // pre-routing hook runs before the body is read; the request object it is
  // given is the server's own, non-const one, so marking the body empty is safe.
  server.set_pre_routing_handler([&service](const httplib::Request& req, httplib::Response&) {
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
      const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
    }
    const int silent_ms = service.state.CurrentKnobs().silent_ms;
    if (silent_ms > 0 && req.path.starts_with("/v1/")) Pause(service, silent_ms);
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

bool Pause(Service& service, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!service.stopping) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
  }
  return false;
}

void SendError(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  SendRecord(res, api::ErrorBody{{code, message}}, status);
}

std::string BaseURL(const httplib::Request& req) { return "http://" + req.get_header_value("Host"); }

bool Authorize(Service& service, const httplib::Request& req, httplib::Response& res) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (!header.starts_with(kBearer)) {
    SendError(res, 401, "unauthorized", "missing bearer token");
    return false;
  }
  if (!service.state.AccessValid(header.substr(kBearer.size()))) {
    SendError(res, 401, "unauthorized", "access token expired or revoked");
    return false;
  }
  return true;
}

}  // namespace dovrel::devserver
