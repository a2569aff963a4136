// The account, its usage, the model catalogue and the health check.
#include "catalogue.hpp"
#include "service.hpp"

namespace dovrel::devserver {

void AddAccountRoutes(httplib::Server& server, Service& service) {
  server.Get("/v1/me", [&](const httplib::Request& req, httplib::Response& res) {
    if (!Authorize(service, req, res)) return;
    SendRecord(res, service.state.Me(BaseURL(req)));
  });
  server.Get("/v1/me/usage", [&](const httplib::Request& req, httplib::Response& res) {
    if (!Authorize(service, req, res)) return;
    SendRecord(res, service.state.Usage());
  });
  server.Get("/v1/models", [&](const httplib::Request& req, httplib::Response& res) {
    if (!Authorize(service, req, res)) return;
    nlohmann::ordered_json list = ModelsFor(service.state.PlanName());
    res.set_content(list.dump(), "application/json");
  });
  server.Get("/v1/health", [&](const httplib::Request&, httplib::Response& res) {
    service.state.Count([](Stats& s) { ++s.health_checks; });
    res.status = service.state.CurrentKnobs().health_status;
    res.set_content(res.status == 200 ? R"({"status":"ok"})" : R"({"status":"degraded"})", "application/json");
  });
}

}  // namespace dovrel::devserver
