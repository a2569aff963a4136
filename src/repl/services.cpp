#include "repl/services.hpp"

#include <utility>

#include "platform/clipboard.hpp"
#include "repl/attachments.hpp"

namespace dovrel::repl {

Services RealServices(std::shared_ptr<client::Client> client) {
  Services out;
  out.ChatStream = [client](const Context& ctx, std::string_view alias, const std::vector<api::Message>& request,
                            const client::DeltaFn& on_delta) {
    return client->ChatStream(ctx, alias, request, on_delta);
  };
  out.Models = [client](const Context& ctx) { return client->Models(ctx); };
  out.Usage = [client](const Context& ctx) { return client->Usage(ctx); };
  out.Logout = [client](const Context& ctx) { return client->Logout(ctx); };
  out.Save = [](history::Session& session) { return history::Save(session); };
  out.List = [](int limit) { return history::List(limit); };
  out.NewID = [] { return history::NewID(); };
  out.Copy = [](std::string_view text) { return platform::WriteClipboard(text); };
  out.Now = [] { return std::chrono::steady_clock::now(); };
  out.Files = [](std::string_view root) { return WalkProject(root); };
  return out;
}

}  // namespace dovrel::repl
