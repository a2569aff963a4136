#include "cli/new_client.hpp"

#include "session/store.hpp"

namespace dovrel::cli {

std::shared_ptr<client::Client> NewClient(const Env& e) {
  auto store = std::make_shared<session::Store>(session::NewStore(e.cfg.APIURL));
  return client::Client::New(e.cfg.APIURL, std::move(store), NetworkOptions(e.cfg));
}

client::http::Options NetworkOptions(const config::Config& cfg) {
  using std::chrono::seconds;
  client::http::Options options;
  options.Connect = seconds(cfg.Network.ConnectTimeout);
  options.Total = seconds(cfg.Network.RequestTimeout);
  options.Idle = seconds(cfg.Network.IdleTimeout);
  client::http::TrustFromEnvironment(options, cfg.Network.CAFile);
  return options;
}

}  // namespace dovrel::cli
