#include "cli/oneshot.hpp"

#include <vector>

#include "cli/new_client.hpp"
#include "cli/run.hpp"
#include "platform/terminal_info.hpp"
#include "prompt/system_prompt.hpp"

namespace dovrel::cli {

namespace {

template <class Out>
Result<> StreamAnswer(const Context& ctx, client::Client& c, std::string_view task, const Env& e, Out& out) {
  const std::vector<client::Message> messages = {
      {"system", prompt::SystemPrompt(e.cfg.Model, e.cwd)},
      {"user", std::string(task)},  // "@path" words go as typed: nothing is attached here
  };
  auto result = c.ChatStream(ctx, e.cfg.Model, messages, [&](const client::Delta& d) {
    if (!d.Content.empty()) out.Write(d.Content);
  });
  out.End();
  if (result.Err) return Fail(*result.Err);
  return {};
}

}  // namespace

Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e,
                 AnswerOut& out) {
  return StreamAnswer(ctx, c, task, e, out);
}

Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e,
                 RenderedAnswer& out) {
  return StreamAnswer(ctx, c, task, e, out);
}

Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e) {
  const bool terminal = IsInteractive();
  if (e.cfg.Render && terminal) {
    // Rendered only where a person reads it; pipes and files get the raw text.
    auto rendered = RenderedAnswer::New(stdout, platform::TerminalWidth().value_or(80),
                                        platform::TerminalHeight().value_or(24));
    if (rendered) return OneShot(ctx, c, task, e, *rendered);
  }
  AnswerOut out(stdout, terminal);
  return OneShot(ctx, c, task, e, out);
}

Result<> RunOneShot(const Context& ctx, const std::vector<std::string>& words, const Env& e) {
  std::string task;
  for (const auto& w : words) {
    if (!task.empty()) task += ' ';
    task += w;
  }
  auto c = NewClient(e);
  return OneShot(ctx, *c, task, e);
}

}  // namespace dovrel::cli
