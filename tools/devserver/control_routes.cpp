// Test controls under /_dev/: read and change the knobs, read the counters
// and the last chat request, and age every access token.
#include "service.hpp"

namespace dovrel::devserver {

namespace {

// Invalid UTF-8 is replaced instead of making dump throw. The statistics need this: the recorded
// User-Agent is a raw header and may hold any bytes.
void SendJson(httplib::Response& res, const nlohmann::json& j) {
  res.set_content(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

}  // namespace

// None of these routes calls Authorize, so a test can drive them without signing in.
void AddControlRoutes(httplib::Server& server, Service& service) {
  server.Get("/_dev/knobs",
             [&](const httplib::Request&, httplib::Response& res) { SendJson(res, service.state.CurrentKnobs()); });
  server.Post("/_dev/knobs", [&](const httplib::Request& req, httplib::Response& res) {
    // With exceptions off, malformed JSON becomes a discarded value instead of a throw, and it is
    // up to PatchKnobs to reject it.
    const auto patch = nlohmann::json::parse(req.body, nullptr, false);
    if (auto ok = service.state.PatchKnobs(patch); !ok) {
      SendError(res, 400, "bad_knobs", ok.error().Message());
      return;
    }
    // Replies with the full set of knobs after the change, not just the patch, so the caller sees
    // what is now in force.
    SendJson(res, service.state.CurrentKnobs());
  });
  server.Delete("/_dev/knobs", [&](const httplib::Request&, httplib::Response& res) {
    service.state.ResetKnobs();
    SendJson(res, service.state.CurrentKnobs());
  });
  server.Get("/_dev/stats", [&](const httplib::Request&, httplib::Response& res) {
    // All fields are read from one copy, so the counters in a reply belong to the same moment even
    // while other requests go on counting.
    const Stats s = service.state.CurrentStats();
    SendJson(res, {{"device_starts", s.device_starts},
                   {"token_polls", s.token_polls},
                   {"first_poll_after_ms", s.first_poll_after_ms},
                   {"refreshes", s.refreshes},
                   {"logouts", s.logouts},
                   {"chats", s.chats},
                   {"health_checks", s.health_checks},
                   {"last_user_agent", s.last_user_agent},
                   {"last_chat", s.last_chat}});
  });
  server.Post("/_dev/expire-tokens", [&](const httplib::Request&, httplib::Response& res) {
    service.state.ExpireAccessTokens();
    res.status = 204;
  });
}

}  // namespace dovrel::devserver
