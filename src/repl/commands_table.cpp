// The command table, its dispatcher, the help card and the card printer.
// The table's order is also the order of the help card and of the palette.
#include <fmt/format.h>

#include <array>
#include <utility>

#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

using handler = runtime::Cmd (model::*)(std::string_view);

command entry(std::string name, std::string args, std::string help, handler h) {
  return {std::move(name), std::move(args), std::move(help),
          [h](model& m, std::string_view arg) { return (m.*h)(arg); }};
}

std::vector<command> buildCommands() {
  std::vector<command> table{
      entry("/menu", "", "every option in one place", &model::cmdMenu),
      entry("/model", "[name]", "choose the AI model  (F3)", &model::cmdModel),
      entry("/usage", "", "credits used this month", &model::cmdUsage),
      entry("/upgrade", "", "open the dashboard: plans", &model::cmdUpgrade),
      entry("/new", "", "start a fresh conversation", &model::cmdNew),
      entry("/sessions", "", "resume a saved conversation", &model::cmdSessions),
      entry("/compact", "", "summarize the chat to save credits", &model::cmdCompact),
      entry("/retry", "", "regenerate the last answer", &model::cmdRetry),
      entry("/copy", "[code N]", "copy the last answer", &model::cmdCopy),
      entry("/export", "", "save the chat as Markdown", &model::cmdExport),
      entry("/cd", "<path>", "change the project folder", &model::cmdCd),
      entry("/theme", "", "change colors", &model::cmdTheme),
      entry("/intro", "on|off", "startup animation", &model::cmdIntro),
      entry("/whoami", "", "your account and plan", &model::cmdWhoami),
      entry("/logout", "", "sign out of this terminal", &model::cmdLogout),
      entry("/version", "", "Dovrel version", &model::cmdVersion),
      entry("/help", "", "commands and shortcuts", &model::cmdHelp),
      entry("/clear", "", "same as /new", &model::cmdNew),
  };
  table.push_back({"/exit", "", "quit Dovrel", [](model&, std::string_view) { return runtime::Quit(); }});
  return table;
}

struct shortcut {
  std::string_view key;
  std::string_view desc;
};

constexpr std::array<shortcut, 8> kShortcuts{{
    {"/", "command list while typing"},
    {"@file", "attach a file to your message"},
    {"F3 · ctrl+t", "choose model"},
    {"enter", "send"},
    {"alt+enter", "new line"},
    {"esc", "stop the answer"},
    {"↑ ↓", "input history"},
    {"ctrl+c ×2", "exit"},
}};

}  // namespace

const std::vector<command>& commands() {
  static const std::vector<command> table = buildCommands();
  return table;
}

runtime::Cmd model::command(std::string_view line) {
  line = trimSpace(line);
  // Only a space separates the name from its argument: a line break keeps
  // them together, and the name is then unknown.
  const auto cut = line.find(' ');
  const std::string_view name = line.substr(0, cut);
  const std::string_view arg = cut == std::string_view::npos ? std::string_view{} : trimSpace(line.substr(cut + 1));
  for (const repl::command& c : commands()) {
    if (c.name == name) return c.run(*this, arg);
  }
  notice = s.Warning.Render("unknown command " + style::Sanitize(name, false)) +
           s.Muted.Render(" · type / to see all");
  return {};
}

runtime::Cmd model::printCard(std::string_view title, const std::vector<std::string>& lines) const {
  std::string text = s.Bold.Render(title) + "\n";
  for (const std::string& line : lines) text += "\n" + line;
  return runtime::Println(s.Card.Padding(0, 2).Render(text));
}

runtime::Cmd model::cmdHelp(std::string_view /*arg*/) {
  std::string text;
  for (const repl::command& c : commands()) {
    text += fmt::format("{} {} {}\n", s.Primary.Render(padCells(c.name, 10)), s.Subtle.Render(padCells(c.args, 8)),
                        s.Muted.Render(c.help));
  }
  text += "\n" + s.Bold.Render("shortcuts") + "\n\n";
  for (const shortcut& k : kShortcuts) {
    text += s.Primary.Render(padCells(k.key, 14)) + s.Muted.Render(k.desc) + "\n";
  }
  return printCard("commands", {trimBreaks(std::move(text))});
}

}  // namespace dovrel::repl
