#include "service.hpp"

namespace dovrel::devserver {

void AcceptBodilessRequests(httplib::Server& server) {
  // This httplib reads such a request's body until the peer closes the
  // connection, which stalls a keep-alive client for the read time-out. The
  // pre-routing hook runs before the body is read; the request object it is
  // given is the server's own, non-const one, so marking the body empty is safe.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
      const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

void SendError(httplib::Response& res, int status, const std::string& code,
               const std::string& message) {
  SendRecord(res, api::ErrorBody{{code, message}}, status);
}

std::string BaseURL(const httplib::Request& req) {
  return "http://" + req.get_header_value("Host");
}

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
