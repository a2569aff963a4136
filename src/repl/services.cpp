/*
 * Fills the function slots the chat screen calls with lambdas over the client, the saved
 * conversations, the clipboard, the clock, the folder walk and the user's own files. What a slot
 * needs, a shared client or a copied path, it owns, so it can be copied into a command that runs
 * after the builder has returned. RealServices takes the local effects from RealLocalEffects,
 * whose lambdas hold no state.
 */
#include "repl/services.hpp"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "config/config.hpp"
#include "history/input_log.hpp"
#include "platform/browser.hpp"
#include "platform/clipboard.hpp"
#include "platform/files.hpp"
#include "repl/attachments.hpp"
#include "repl/copy_target.hpp"
#include "repl/display.hpp"
#include "repl/external_editor.hpp"
#include "repl/strings.hpp"

namespace dovrel::repl {

Services RealServices(std::shared_ptr<client::Client> client) {
  Services out;
  // The client is captured as a shared pointer, so it lives as long as some copy of these slots
  // does.
  out.chat_stream = [client](const Context& ctx, std::string body, const client::Pacing& pacing,
                             const client::DeltaFn& on_delta) {
    return client->ChatStream(ctx, std::move(body), on_delta, {}, pacing);
  };
  out.models = [client](const Context& ctx) { return client->Models(ctx); };
  out.usage = [client](const Context& ctx) { return client->Usage(ctx); };
  out.logout = [client](const Context& ctx) { return client->Logout(ctx); };
  out.store.save = [](history::Session& session) { return history::Save(session); };
  out.store.summaries = [] { return history::Summaries(); };
  out.store.load = [](std::string_view id) { return history::Load(id); };
  out.store.new_id = [] { return history::NewID(); };
  out.copy = [](std::string_view text) { return platform::WriteClipboard(text); };
  out.terminal_copy = [](std::string_view text) { return platform::TerminalClipboard(text); };
  out.now = [] { return std::chrono::steady_clock::now(); };
  out.files = [](std::string_view root) { return WalkProject(root); };
  out.walk_ahead = [](std::string_view root) { return WalkProjectAhead(root); };
  out.still_current = [](const WalkAhead& walk) { return StillCurrent(walk); };
  // Without a user folder input_log, edit and keep_input stay empty, and calling an empty
  // std::function throws, so callers must test them first. The folder is looked up once, here.
  if (auto dir = config::UserDir()) {
    const std::string path = history::InputLogPath(*dir);
    // A log that cannot be read gives an empty list, just like having no history.
    out.input_log = [path] { return history::ReadInputLog(path).value_or(std::vector<std::string>{}); };
    out.edit = [dir = *dir](const std::string& text) { return EditInEditor(dir, text); };
    out.keep_input = [path](std::string entry) {
      (void)history::AppendInputLog(path, entry);  // a history that cannot be written only forgets
    };
  }
  out.local = RealLocalEffects();
  return out;
}

LocalEffects RealLocalEffects() {
  LocalEffects local;
  local.save_setting = [](std::string_view key, std::string_view value) { return config::SaveUserSetting(key, value); };
  local.save_model = [](std::string_view alias) { return config::SaveUserModel(alias); };
  // A load error leaves the loaded value usable.
  local.intro_setting = [](std::string_view cwd) { return config::Load(std::string(cwd)).cfg.intro; };
  // The mode is octal: 6 lets the owner read and write, 4 lets group and others only read.
  local.write_file = [](std::string_view path, std::string_view text) {
    return platform::WriteFileAtomic(std::string(path), text, 0644);
  };
  // Only web addresses are handed over, never through a shell.
  local.open_browser = [](std::string_view url) { return platform::OpenBrowser(url); };
  local.attach = [](std::string_view text, std::string_view cwd) { return ExpandFiles(text, cwd); };
  local.write_copy = [](std::string_view cwd, std::string_view path, std::string_view text) {
    return WriteCopy(cwd, path, text);
  };
  local.is_folder = [](std::string_view path) {
    // With an error code the check does not throw: a missing or unreadable path counts as no
    // folder.
    std::error_code ec;
    return std::filesystem::is_directory(Utf8Path(path), ec);
  };
  return local;
}

}  // namespace dovrel::repl
