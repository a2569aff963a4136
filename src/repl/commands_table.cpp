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

using Handler = runtime::Cmd (Model::*)(std::string_view);

Command Entry(std::string name, std::string args, std::string help, Handler h) {
  return {std::move(name), std::move(args), std::move(help),
          [h](Model& m, std::string_view arg) { return (m.*h)(arg); }};
}

std::vector<Command> BuildCommands() {
  std::vector<Command> table{
      Entry("/menu", "", "every option in one place", &Model::CmdMenu),
      Entry("/model", "[name]", "choose the AI model  (F3)", &Model::CmdModel),
      Entry("/usage", "", "credits used this month", &Model::CmdUsage),
      Entry("/upgrade", "", "open the dashboard: plans", &Model::CmdUpgrade),
      Entry("/new", "", "start a fresh conversation", &Model::CmdNew),
      Entry("/sessions", "", "resume a saved conversation", &Model::CmdSessions),
      Entry("/compact", "", "summarize the chat to save credits", &Model::CmdCompact),
      Entry("/retry", "", "regenerate the last answer", &Model::CmdRetry),
      Entry("/copy", "[code N]", "copy the last answer", &Model::CmdCopy),
      Entry("/export", "", "save the chat as Markdown", &Model::CmdExport),
      Entry("/cd", "<path>", "change the project folder", &Model::CmdCd),
      Entry("/theme", "", "change colors", &Model::CmdTheme),
      Entry("/intro", "on|off", "startup animation", &Model::CmdIntro),
      Entry("/whoami", "", "your account and plan", &Model::CmdWhoami),
      Entry("/logout", "", "sign out of this terminal", &Model::CmdLogout),
      Entry("/version", "", "Dovrel version", &Model::CmdVersion),
      Entry("/help", "", "commands and shortcuts", &Model::CmdHelp),
      Entry("/clear", "", "same as /new", &Model::CmdNew),
  };
  table.push_back({"/exit", "", "quit Dovrel", [](Model&, std::string_view) { return runtime::Quit(); }});
  return table;
}

struct Shortcut {
  std::string_view key;
  std::string_view desc;
};

constexpr std::array<Shortcut, 8> kShortcuts{{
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

const std::vector<Command>& Commands() {
  static const std::vector<Command> table = BuildCommands();
  return table;
}

runtime::Cmd Model::Command(std::string_view line) {
  line = TrimSpace(line);
  // Only a space separates the name from its argument: a line break keeps
  // them together, and the name is then unknown.
  const auto cut = line.find(' ');
  const std::string_view name = line.substr(0, cut);
  const std::string_view arg = cut == std::string_view::npos ? std::string_view{} : TrimSpace(line.substr(cut + 1));
  for (const repl::Command& c : Commands()) {
    if (c.name == name) return c.run(*this, arg);
  }
  notice = s.Warning.Render("unknown command " + style::Sanitize(name, false)) +
           s.Muted.Render(" · type / to see all");
  return {};
}

runtime::Cmd Model::PrintCard(std::string_view title, const std::vector<std::string>& lines) const {
  std::string text = s.Bold.Render(title) + "\n";
  for (const std::string& line : lines) text += "\n" + line;
  return runtime::Println(s.Card.Padding(0, 2).Render(text));
}

runtime::Cmd Model::CmdHelp(std::string_view /*arg*/) {
  std::string text;
  for (const repl::Command& c : Commands()) {
    text += fmt::format("{} {} {}\n", s.Primary.Render(PadCells(c.name, 10)), s.Subtle.Render(PadCells(c.args, 8)),
                        s.Muted.Render(c.help));
  }
  text += "\n" + s.Bold.Render("shortcuts") + "\n\n";
  for (const Shortcut& k : kShortcuts) {
    text += s.Primary.Render(PadCells(k.key, 14)) + s.Muted.Render(k.desc) + "\n";
  }
  return PrintCard("commands", {TrimBreaks(std::move(text))});
}

}  // namespace dovrel::repl
