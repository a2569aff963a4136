/*
 * Builds the service client of a run, giving the same API URL to the credential store and the
 * client, and takes the connect, total and idle limits in seconds from the configuration.
 */
#include "cli/new_client.hpp"

#include "session/store.hpp"

namespace dovrel::cli {

std::shared_ptr<client::Client> NewClient(const Env& e) {
  auto store = std::make_shared<session::Store>(session::NewStore(e.cfg.apiurl));
  return client::Client::New(e.cfg.apiurl, std::move(store), NetworkOptions(e.cfg));
}

client::http::Options NetworkOptions(const config::Config& cfg) {
  using std::chrono::seconds;
  client::http::Options options;
  options.connect = seconds(cfg.network.connect_timeout);
  options.total = seconds(cfg.network.request_timeout);
  options.idle = seconds(cfg.network.idle_timeout);
  client::http::TrustFromEnvironment(options, cfg.network.ca_file);
  return options;
}

}  // namespace dovrel::cli
