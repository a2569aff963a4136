#include "cli/new_client.hpp"

#include "session/store.hpp"

namespace dovrel::cli {

std::shared_ptr<client::Client> NewClient(const Env& e) {
  auto store = std::make_shared<session::Store>(session::NewStore(e.cfg.APIURL));
  return client::Client::New(e.cfg.APIURL, std::move(store));
}

}  // namespace dovrel::cli
