// Device sign-in, token refresh and sign-out.
#include "service.hpp"

namespace dovrel::devserver {

namespace {

// Every outcome but Approved is a 400, so a polling client has to tell them apart by the error
// code: "authorization_pending" is the one that says the user has not decided yet. `tokens` is
// filled in by PollDevice and read only when it reports Approved.
void DeviceToken(Service& service, const httplib::Request& req, httplib::Response& res) {
  auto body = ReadBody<api::DeviceTokenRequest>(req, res);
  if (!body) return;
  api::TokenResponse tokens;
  switch (service.state.PollDevice(body->device_code, tokens)) {
    case PollOutcome::Approved:
      SendRecord(res, tokens);
      return;
    case PollOutcome::Pending:
      SendError(res, 400, "authorization_pending", "waiting for you to approve this terminal");
      return;
    case PollOutcome::Denied:
      SendError(res, 400, "access_denied", "sign-in was refused in the browser");
      return;
    case PollOutcome::Expired:
      SendError(res, 400, "expired_token", "the sign-in code has expired");
      return;
    case PollOutcome::Unknown:
      SendError(res, 400, "invalid_grant", "unknown device code");
      return;
  }
}

void Refresh(Service& service, const httplib::Request& req, httplib::Response& res) {
  auto body = ReadBody<api::RefreshRequest>(req, res);
  if (!body) return;
  // A nonzero refresh_status simulates an outage. The handler returns before state.Refresh, so the
  // token sent by the client is not exchanged, and the attempt is counted right here.
  if (const int status = service.state.CurrentKnobs().refresh_status; status != 0) {
    service.state.Count([](Stats& s) { ++s.refreshes; });
    SendError(res, status, "refresh_unavailable", "token refresh is unavailable right now");
    return;
  }
  // An empty result means the refresh token was not accepted. The 401 with its own code keeps this
  // apart from the simulated outage above, whose status is whatever the knob holds.
  auto pair = service.state.Refresh(body->refresh_token);
  if (!pair) {
    SendError(res, 401, "invalid_refresh_token", "session expired, sign in again");
    return;
  }
  SendRecord(res, *pair);
}

// Signing out takes both a valid access token, checked first, and a body with the refresh token to
// revoke. The 204 is sent without looking at any result from Revoke.
void Logout(Service& service, const httplib::Request& req, httplib::Response& res) {
  if (!Authorize(service, req, res)) return;
  auto body = ReadBody<api::RefreshRequest>(req, res);
  if (!body) return;
  service.state.Revoke(body->refresh_token);
  res.status = 204;
}

}  // namespace

// Only sign-out checks an access token. The other three routes serve clients that have none yet or
// whose token has run out.
void AddAuthRoutes(httplib::Server& server, Service& service) {
  server.Post("/v1/auth/device", [&](const httplib::Request& req, httplib::Response& res) {
    SendRecord(res, service.state.StartDevice(BaseURL(req)));
  });
  server.Post("/v1/auth/token",
              [&](const httplib::Request& req, httplib::Response& res) { DeviceToken(service, req, res); });
  server.Post("/v1/auth/refresh",
              [&](const httplib::Request& req, httplib::Response& res) { Refresh(service, req, res); });
  server.Post("/v1/auth/logout",
              [&](const httplib::Request& req, httplib::Response& res) { Logout(service, req, res); });
}

}  // namespace dovrel::devserver
