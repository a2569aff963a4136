#include "cli/oneshot.hpp"

#include <vector>

#include "cli/new_client.hpp"
#include "platform/terminal_info.hpp"
#include "cli/run.hpp"
#include "repl/system_prompt.hpp"
#include "style/style.hpp"

namespace dovrel::cli {

void AnswerOut::put(std::string_view bytes) {
  if (bytes.empty()) return;
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
}

void AnswerOut::Write(std::string_view piece) {
  if (!terminal_) {
    put(piece);
    std::fflush(out_);
    return;
  }
  std::string text;
  if (held_cr_) text += '\r';
  text += piece;
  held_cr_ = !text.empty() && text.back() == '\r';
  if (held_cr_) text.pop_back();
  put(style::Sanitize(text, true));
  std::fflush(out_);
}

void AnswerOut::End() {
  if (held_cr_) put(style::Sanitize("\r", true));
  held_cr_ = false;
  put("\n");
  std::fflush(out_);
}

namespace {

template <class Out>
Result<> streamAnswer(const Context& ctx, client::Client& c, std::string_view task, const Env& e, Out& out) {
  const std::vector<client::Message> messages = {
      {"system", repl::SystemPrompt(e.cfg.Model, e.cwd)},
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
  return streamAnswer(ctx, c, task, e, out);
}

Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e,
                 RenderedAnswer& out) {
  return streamAnswer(ctx, c, task, e, out);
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
