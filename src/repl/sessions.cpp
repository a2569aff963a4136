// Going back to a saved conversation (/sessions) and beginning a new one
// (/new, /clear).
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "history/history.hpp"
#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/pickers.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr int kListLimit = 30;

}  // namespace

runtime::Cmd CmdSessions(Model& m, std::string_view /*arg*/) {
  auto listed = m.opt.Services.List(kListLimit);
  if (!listed) {
    m.notice = m.s.Error.Render("✗ " + style::Sanitize(listed.error().Message(), false));
    return {};
  }
  if (listed->empty()) {
    m.notice = m.s.Muted.Render("no saved conversations yet");
    return {};
  }
  // The pick resumes from the list read now, not from the files again.
  m.OpenMenu(SessionPicker(std::move(*listed), m.chat.session_id, m.s));
  return {};
}

Menu SessionPicker(std::vector<history::Session> listed, std::string_view current, const ui::Styles& s) {
  auto saved = std::make_shared<const std::vector<history::Session>>(std::move(listed));
  Menu menu{.title = "Resume a conversation", .items = {}, .cursor = 0, .purpose = PickSession{saved}};
  for (const history::Session& c : *saved) {
    MenuItem row;
    row.Label = style::Sanitize(c.Title, false);
    row.Desc =
        style::Sanitize(fmt::format("{} msgs · {} · {}", c.Messages.size(), c.Model, history::Ago(c.Updated)), false);
    row.Value = c.ID;
    if (c.ID == current) {
      row.Badge = "● current";
      row.BadgeStyle = s.Success;
    }
    menu.items.push_back(std::move(row));
  }
  return menu;
}

runtime::Cmd Model::Resume(const std::vector<history::Session>& saved, std::string_view id) {
  auto it = std::ranges::find(saved, id, &history::Session::ID);
  if (it == saved.end()) return {};
  chat.session_id = it->ID;
  chat.history = it->Messages;
  notice = s.Success.Render(
      fmt::format("✓ resumed \"{}\" · {} messages", style::Sanitize(it->Title, false), it->Messages.size()));
  const std::string last = chat.LastAnswer();
  if (last.empty()) return {};
  return runtime::Println(s.Subtle.Render("── last answer ──") + "\n" + TrimBreaks(Render(last)));
}

runtime::Cmd CmdNew(Model& m, std::string_view /*arg*/) {
  m.chat.history.clear();
  m.chat.session_id = m.opt.Services.NewID();
  m.session_tokens = 0;
  m.notice = m.s.Success.Render("✓ new conversation");
  const int width = std::max(10, std::min(60, m.w - 4));
  return runtime::Println("\n" + m.s.Subtle.Render(RepeatText("─", width)));
}

}  // namespace dovrel::repl
