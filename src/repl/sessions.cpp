// Going back to a saved conversation (/sessions) and beginning a new one
// (/new, /clear).
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "history/history.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr int kListLimit = 30;

}  // namespace

runtime::Cmd Model::CmdSessions(std::string_view /*arg*/) {
  auto listed = opt.Services.List(kListLimit);
  if (!listed) {
    notice = s.Error.Render("✗ " + style::Sanitize(listed.error().Message(), false));
    return {};
  }
  if (listed->empty()) {
    notice = s.Muted.Render("no saved conversations yet");
    return {};
  }
  // The pick resumes from the list read now, not from the files again.
  auto saved = std::make_shared<const std::vector<dovrel::history::Session>>(std::move(*listed));
  repl::Menu m{.title = "Resume a conversation", .items = {}, .cursor = 0,
               .pick = [saved](Model& self, const MenuItem& row) -> runtime::Cmd {
                 auto it = std::find_if(saved->begin(), saved->end(),
                                        [&](const dovrel::history::Session& c) { return c.ID == row.Value; });
                 if (it == saved->end()) return {};
                 self.session_id = it->ID;
                 self.history = it->Messages;
                 self.notice = self.s.Success.Render(fmt::format("✓ resumed \"{}\" · {} messages",
                                                                 style::Sanitize(it->Title, false), it->Messages.size()));
                 const std::string last = self.LastAnswer();
                 if (last.empty()) return {};
                 return runtime::Println(self.s.Subtle.Render("── last answer ──") + "\n" + TrimBreaks(self.Render(last)));
               }};
  for (const dovrel::history::Session& c : *saved) {
    MenuItem row;
    row.Label = style::Sanitize(c.Title, false);
    row.Desc = style::Sanitize(
        fmt::format("{} msgs · {} · {}", c.Messages.size(), c.Model, dovrel::history::Ago(c.Updated)), false);
    row.Value = c.ID;
    if (c.ID == session_id) {
      row.Badge = "● current";
      row.BadgeStyle = s.Success;
    }
    m.items.push_back(std::move(row));
  }
  OpenMenu(std::move(m));
  return {};
}

runtime::Cmd Model::CmdNew(std::string_view /*arg*/) {
  history.clear();
  session_id = opt.Services.NewID();
  session_tokens = 0;
  notice = s.Success.Render("✓ new conversation");
  const int width = std::max(10, std::min(60, w - 4));
  return runtime::Println("\n" + s.Subtle.Render(RepeatText("─", width)));
}

}  // namespace dovrel::repl
