#include "repl/services.hpp"

#include <chrono>
#include <utility>

#include "config/config.hpp"
#include "history/input_log.hpp"
#include "platform/clipboard.hpp"
#include "repl/attachments.hpp"
#include "repl/external_editor.hpp"
#include "repl/turn.hpp"

namespace dovrel::repl {
namespace {

// How often the screen reads a streamed answer. Its pieces are only shown on
// the next frame, so those that arrive meanwhile wait in the socket and come
// in one read: a slow stream costs one wake-up per read instead of one per
// piece. Half a frame keeps what is shown at most that much behind.
constexpr auto kReadInterval = kFramePeriod / 2;

}  // namespace

Services RealServices(std::shared_ptr<client::Client> client) {
  Services out;
  out.ChatStream = [client](const Context& ctx, std::string_view alias, const std::vector<api::Message>& request,
                            const client::DeltaFn& on_delta) {
    auto next_read = std::chrono::steady_clock::now();
    return client->ChatStream(ctx, alias, request, on_delta, [&] {
      next_read += kReadInterval;
      const auto now = std::chrono::steady_clock::now();
      if (next_read > now) {
        ctx.WaitFor(next_read - now);  // a cancelled turn reads (and ends) at once
      } else {
        next_read = now;
      }
    });
  };
  out.Models = [client](const Context& ctx) { return client->Models(ctx); };
  out.Usage = [client](const Context& ctx) { return client->Usage(ctx); };
  out.Logout = [client](const Context& ctx) { return client->Logout(ctx); };
  out.Save = [](history::Session& session) { return history::Save(session); };
  out.List = [](int limit) { return history::List(limit); };
  out.NewID = [] { return history::NewID(); };
  out.Copy = [](std::string_view text) { return platform::WriteClipboard(text); };
  out.TerminalCopy = [](std::string_view text) { return platform::TerminalClipboard(text); };
  out.Now = [] { return std::chrono::steady_clock::now(); };
  out.Files = [](std::string_view root) { return WalkProject(root); };
  if (auto dir = config::UserDir()) {
    const std::string path = history::InputLogPath(*dir);
    out.InputLog = [path] { return history::ReadInputLog(path).value_or(std::vector<std::string>{}); };
    out.Edit = [dir = *dir](const std::string& text) { return EditInEditor(dir, text); };
    out.KeepInput = [path](std::string entry) {
      (void)history::AppendInputLog(path, entry);  // a history that cannot be written only forgets
    };
  }
  return out;
}

}  // namespace dovrel::repl
