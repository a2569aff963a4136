#include "cli/oneshot.hpp"

#include <fmt/format.h>

#include <vector>

#include "cli/new_client.hpp"
#include "cli/run.hpp"
#include "core/utf8.hpp"
#include "prompt/system_prompt.hpp"

namespace dovrel::cli {

Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e,
                 AnswerOut& out) {
  const std::vector<client::Message> messages = {
      {"system", prompt::SystemPrompt(e.cfg.Model, e.cwd)},
      {"user", std::string(task)},  // "@path" words go as typed: nothing is attached here
  };
  auto result = c.ChatStream(
      ctx, e.cfg.Model, messages,
      [&](const client::Delta& d) {
        if (!d.Content.empty()) out.Write(d.Content);
      },
      [&] { out.Flush(); });
  out.End();
  if (result.Err) return Fail(*result.Err);
  if (result.Unreadable > 0) {
    // The answer above is short by these events; the run still succeeded.
    fmt::print(stderr, "note: part of the answer could not be read ({} malformed event{} skipped)\n",
               result.Unreadable, result.Unreadable == 1 ? "" : "s");
  }
  return {};
}

Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e) {
  AnswerOut out(stdout, IsInteractive());
  return OneShot(ctx, c, task, e, out);
}

Result<> RunOneShot(const Context& ctx, const std::vector<std::string>& words, const Env& e) {
  std::string task;
  for (const auto& w : words) {
    if (!task.empty()) task += ' ';
    task += w;
  }
  if (!IsValidUtf8(task)) {
    // The request can only carry UTF-8; the service sees U+FFFD instead.
    fmt::print(stderr, "note: the task is not valid UTF-8; its invalid bytes are sent as U+FFFD\n");
  }
  auto c = NewClient(e);
  return OneShot(ctx, *c, task, e);
}

}  // namespace dovrel::cli
