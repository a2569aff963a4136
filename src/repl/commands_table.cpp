// The command table, its dispatcher, the help card and the card printer.
// The table's order is also the order of the help card and of the palette.
#include <fmt/format.h>

#include <array>
#include <utility>

#include "repl/cards.hpp"
#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

using Handler = runtime::Cmd (*)(Model&, std::string_view);

Command Entry(std::string name, std::string args, std::string help, Handler h) {
  return {std::move(name), std::move(args), std::move(help), h};
}

// The position of a row matters beyond dispatch, so a new command is best appended. /clear and
// /new share one handler and differ only in name and help text.
std::vector<Command> BuildCommands() {
  std::vector<Command> table{
      Entry("/menu", "", "every option in one place", &CmdMenu),
      Entry("/model", "[name]", "choose the AI model  (F3)", &CmdModel),
      Entry("/usage", "", "credits used this month", &CmdUsage),
      Entry("/upgrade", "", "open the dashboard: plans", &CmdUpgrade),
      Entry("/new", "", "start a fresh conversation", &CmdNew),
      Entry("/sessions", "", "resume a saved conversation", &CmdSessions),
      Entry("/compact", "", "summarize the chat to save credits", &CmdCompact),
      Entry("/retry", "", "regenerate the last answer", &CmdRetry),
      Entry("/copy", "[code N]", "copy the last answer", &CmdCopy),
      Entry("/export", "", "save the chat as Markdown", &CmdExport),
      Entry("/cd", "<path>", "change the project folder", &CmdCd),
      Entry("/theme", "", "change colors", &CmdTheme),
      Entry("/intro", "on|off", "startup animation", &CmdIntro),
      Entry("/whoami", "", "your account and plan", &CmdWhoami),
      Entry("/logout", "", "sign out of this terminal", &CmdLogout),
      Entry("/version", "", "Dovrel version", &CmdVersion),
      Entry("/help", "", "commands and shortcuts", &CmdHelp),
      Entry("/clear", "", "same as /new", &CmdNew),
      // Acting on the project from the last answer, after the specified nineteen.
      Entry("/apply", "[N]", "apply the changes the last answer proposes", &CmdApply),
      Entry("/undo", "", "revert the last /apply exactly", &CmdUndo),
      Entry("/run", "[N]", "run the last answer's shell block", &CmdRun),
      Entry("/edit", "<request>", "ask for changes, previewed to apply", &CmdEdit),
  };
  // A lambda without captures converts to a plain function pointer, so quitting needs no named
  // handler.
  table.push_back({"/exit", "", "quit Dovrel", [](Model&, std::string_view) { return runtime::Quit(); }});
  // Beyond the nineteen of old, so their order and places stay as they were.
  table.push_back(Entry("/rename", "<title>", "name this conversation", &CmdRename));
  table.push_back(Entry("/rewind", "", "go back to a request and try it again  (esc esc)", &CmdRewind));
  table.push_back(Entry("/status", "", "print the status line  (F4)", &CmdStatus));
  return table;
}

struct Shortcut {
  std::string_view key;
  std::string_view desc;
};

// Text for the help card only: a row added here binds no key. The array size has to follow the
// rows: one too many does not compile, and a size left too large prints blank rows.
constexpr std::array<Shortcut, 15> kShortcuts{{
    {"/", "command list while typing"},
    {"@file", "attach a file to your message"},
    {"F3 · ctrl+t", "choose model"},
    {"F4", "print the status line (in plain mode the only way to see it)"},
    {"enter", "send"},
    {"alt+enter", "new line"},
    // alt+enter is taken by some terminals (xterm's full screen): this one never is.
    {"ctrl+j", "new line, in every terminal"},
    {"shift+enter", "new line, where the terminal tells it from enter"},
    {"esc", "stop the answer"},
    {"esc esc", "rewind to an earlier request (on an empty input)"},
    {"↑ ↓", "input history"},
    {"ctrl+r", "search the input history"},
    {"ctrl+g", "edit the input in $EDITOR (also ctrl+x ctrl+e)"},
    {"ctrl+c ×2", "exit"},
    {"/copy … > f", "copy into file f instead (\"/copy code 2 > run.sh\")"},
}};

}  // namespace

// Built on the first call and kept until the program ends, so references to the table and its
// entries stay valid.
const std::vector<Command>& Commands() {
  static const std::vector<Command> table = BuildCommands();
  return table;
}

// For example " /copy code 2 " is trimmed, then split at the first space into the name "/copy" and
// the argument "code 2". Both are views into the caller's line, so a handler whose returned
// command works later has to copy what it needs, as CopyOut does with its path.
runtime::Cmd Model::Command(std::string_view line) {
  line = TrimSpace(line);
  // Only a space separates the name from its argument: a line break keeps
  // them together, and the name is then unknown.
  const auto cut = line.find(' ');
  const std::string_view name = line.substr(0, cut);
  // The test for npos is needed: npos + 1 wraps to 0, and a bare "/help" would get itself as its
  // argument.
  const std::string_view arg = cut == std::string_view::npos ? std::string_view{} : TrimSpace(line.substr(cut + 1));
  // The repl:: prefix is required, because inside Model the plain name Command means this method.
  // Names must match exactly, with no prefixes or case folding.
  for (const repl::Command& c : Commands()) {
    if (c.name == name) return c.run(*this, arg);
  }
  notice = display.s.warning.Render("unknown command " + style::Sanitize(name, false)) +
           display.s.muted.Render(" · type / to see all");
  return {};
}

runtime::Cmd PrintCard(const ui::Styles& s, std::string_view title, const std::vector<std::string>& lines) {
  // This newline and the one put before each line leave an empty row under the title: "commands"
  // and "a" become "commands", a blank row, then "a".
  std::string text = s.bold.Render(title) + "\n";
  for (const std::string& line : lines) text += "\n" + line;
  return runtime::Println(s.card.Padding(0, 2).Render(text));
}

// Reads the same table that Model::Command dispatches from, so a new entry shows up here without
// further work.
runtime::Cmd CmdHelp(Model& m, std::string_view /*arg*/) {
  std::string text;
  for (const repl::Command& c : Commands()) {
    text += fmt::format("{} {} {}\n", m.display.s.primary.Render(PadCells(c.name, 10)),
                        m.display.s.subtle.Render(PadCells(c.args, 8)), m.display.s.muted.Render(c.help));
  }
  text += "\n" + m.display.s.bold.Render("shortcuts") + "\n\n";
  for (const Shortcut& k : kShortcuts) {
    // Nothing but the padding separates key and description: "shift+enter" has 11 cells and gets
    // three spaces, while a key of 14 cells would touch its text.
    text += m.display.s.primary.Render(PadCells(k.key, 14)) + m.display.s.muted.Render(k.desc) + "\n";
  }
  // The whole listing goes in as a single line with its breaks inside; the last break is trimmed
  // so that the card does not end in an empty row.
  return PrintCard(m.display.s, "commands", {TrimBreaks(std::move(text))});
}

runtime::Cmd CmdRetry(Model& m, std::string_view /*arg*/) {
  std::optional<Request> again = Turn::Retry(m.chat);
  if (!again) {
    m.notice = m.display.s.muted.Render("nothing to retry");
    return {};
  }
  // The request is sent again through the same Send that /edit uses.
  return m.Send(std::move(*again));
}

runtime::Cmd CmdCompact(Model& m, std::string_view /*arg*/) {
  // Start writes the notice itself through the reference, and returns an empty command when a
  // summary is already running or the chat has fewer than four messages.
  return m.compaction.Start(m.chat, m.ctx, m.opt.services.chat_stream, m.display.s, m.notice);
}

}  // namespace dovrel::repl
