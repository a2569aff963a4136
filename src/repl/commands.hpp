// Slash commands: a line typed into the input that begins with "/". The
// table lists them in the order of the help card and of the palette.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.hpp"
#include "repl/messages.hpp"
#include "repl/services.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

struct Model;
struct FolderCheckedMsg;

/// One slash command.
struct Command {
  std::string name;  // with its leading "/", matched exactly
  std::string args;  // argument hint; empty when it takes none
  std::string help;  // one-line description
  /// The handler; the argument is already trimmed. An empty Cmd is no command.
  std::function<runtime::Cmd(Model&, std::string_view)> run;
};

/// The command table, built once.
const std::vector<Command>& Commands();

// The handlers of the table, by file; each ignores an argument it has no use for.
// commands_files.cpp
runtime::Cmd CmdCopy(Model& m, std::string_view arg);
runtime::Cmd CmdExport(Model& m, std::string_view arg);
runtime::Cmd CmdCd(Model& m, std::string_view arg);
/// The end of /cd's check: a folder becomes the project folder.
runtime::Cmd OnFolderChecked(Model& m, const FolderCheckedMsg& checked);
/// A copy's end: `notice` tells it; the terminal's own copy when no clipboard took it.
runtime::Cmd Copied(const CopiedMsg& copied, const ui::Styles& s, std::string& notice);
// commands_account.cpp
runtime::Cmd CmdUsage(Model& m, std::string_view arg);
runtime::Cmd CmdUpgrade(Model& m, std::string_view arg);
runtime::Cmd CmdLogout(Model& m, std::string_view arg);
/// The sign-out's end: says so and quits, or `notice` tells why it failed.
runtime::Cmd LoggedOut(const LoggedOutMsg& out, const ui::Styles& s, std::string& notice);
runtime::Cmd CmdIntro(Model& m, std::string_view arg);
runtime::Cmd CmdVersion(Model& m, std::string_view arg);
// commands_table.cpp
runtime::Cmd CmdHelp(Model& m, std::string_view arg);
runtime::Cmd CmdStatus(Model& m, std::string_view arg);
runtime::Cmd CmdRetry(Model& m, std::string_view arg);
runtime::Cmd CmdCompact(Model& m, std::string_view arg);
// sessions.cpp
runtime::Cmd CmdSessions(Model& m, std::string_view arg);
runtime::Cmd CmdNew(Model& m, std::string_view arg);
runtime::Cmd CmdRename(Model& m, std::string_view arg);
// rewind.cpp
runtime::Cmd CmdRewind(Model& m, std::string_view arg);
// cards.cpp
runtime::Cmd CmdWhoami(Model& m, std::string_view arg);
// commands_changes.cpp
runtime::Cmd CmdApply(Model& m, std::string_view arg);
runtime::Cmd CmdUndo(Model& m, std::string_view arg);
runtime::Cmd CmdRun(Model& m, std::string_view arg);
runtime::Cmd CmdEdit(Model& m, std::string_view arg);
/// Previews the changes of the last answer (block `arg`, or all) and writes
/// them at once or after the question, as the mode says.
runtime::Cmd OfferApply(Model& m, std::string_view arg);
// pickers.cpp
/// The catalogue, fetched off the loop under a 10-second limit from `parent`.
runtime::Cmd FetchModels(const Services& services, const Context& parent);
runtime::Cmd CmdMenu(Model& m, std::string_view arg);
runtime::Cmd CmdModel(Model& m, std::string_view arg);
runtime::Cmd CmdTheme(Model& m, std::string_view arg);

}  // namespace dovrel::repl
