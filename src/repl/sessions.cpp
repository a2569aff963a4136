// Going back to a saved conversation (/sessions), naming the current one
// (/rename) and beginning a new one (/new, /clear). The picker is a part of
// its own (sessions_picker.hpp); here is what its outcome does to the screen.
#include <fmt/format.h>

#include <algorithm>

#include "history/history.hpp"
#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

runtime::Cmd CmdSessions(Model& m, std::string_view /*arg*/) {
  m.input.Blur();
  return m.sessions.Open(m.opt.services);
}

runtime::Cmd Model::OnSessions(const SessionsPicker::Outcome& out) {
  if (out.closed) input.Focus();
  if (out.notice) notice = *out.notice;
  if (out.resume) return Resume(std::move(*out.resume));  // handled once: the conversation moves, not copied
  return out.cmd;
}

runtime::Cmd Model::Resume(history::Session saved) {
  chat.session_id = saved.id;
  chat.title = history::GivenTitle(saved);
  notice = display.s.success.Render(
      fmt::format("✓ resumed \"{}\" · {} messages", style::Sanitize(saved.title, false), saved.messages.size()));
  chat.history = std::move(saved.messages);
  rewind.Resumed(chat, saved.updated);  // it reads the messages just taken
  const std::string last = chat.LastAnswer();
  if (last.empty()) return {};
  const std::string rule = RepeatText(display.s.icons.rule, 2);
  return runtime::Println(display.s.subtle.Render(rule + " last answer " + rule) + "\n" +
                          TrimBreaks(display.Render(last)));
}

runtime::Cmd CmdRename(Model& m, std::string_view arg) {
  const std::string title = history::ShortTitle(arg);
  if (title.empty()) {
    m.notice = m.display.s.muted.Render("usage: /rename <title>");
    return {};
  }
  m.chat.title = title;
  m.notice = m.display.s.success.Render(fmt::format("✓ renamed \"{}\"", style::Sanitize(title, false)));
  // A conversation with a file gets the title there now; a new one with its first answer.
  if (m.chat.history.empty()) return {};
  return m.Save(0);
}

runtime::Cmd CmdNew(Model& m, std::string_view /*arg*/) {
  m.chat.history.clear();
  m.chat.title.clear();
  m.chat.session_id = m.opt.services.store.new_id();
  m.account.session_tokens = 0;
  m.notice = m.display.s.success.Render("✓ new conversation");
  const int width = std::max(10, std::min(60, m.display.w - 4));
  return runtime::Println("\n" + m.display.s.subtle.Render(RepeatText(m.display.s.icons.rule, width)));
}

}  // namespace dovrel::repl
