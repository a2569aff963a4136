// The account, its usage, the model catalogue and the health check.
#include "catalogue.hpp"
#include "service.hpp"

namespace dovrel::devserver {

// The handlers hold `service` by reference and run for as long as the server does, so it has to
// outlive `server`.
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
    std::vector<api::Model> models = ModelsFor(service.state.PlanName());
    // Zero or a negative option keeps the catalogue's own sizes. The override changes only this
    // request's copies, so the shared catalogue stays as it was.
    if (service.options.context_window > 0) {
      for (api::Model& m : models) m.context_window = service.options.context_window;
    }
    nlohmann::ordered_json list = models;
    res.set_content(list.dump(), "application/json");
  });
  // There is no Authorize call here, so a client can check health before it has signed in.
  server.Get("/v1/health", [&](const httplib::Request&, httplib::Response& res) {
    service.state.Count([](Stats& s) { ++s.health_checks; });
    // A test can set any status through the knobs; everything but 200, such as 503, goes out with
    // the "degraded" body.
    res.status = service.state.CurrentKnobs().health_status;
    res.set_content(res.status == 200 ? R"({"status":"ok"})" : R"({"status":"degraded"})", "application/json");
  });
}

}  // namespace dovrel::devserver
