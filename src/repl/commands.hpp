// Slash commands: a line typed into the input that begins with "/". The
// table lists them in the order of the help card and of the palette.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/program.hpp"

namespace dovrel::repl {

struct Model;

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

}  // namespace dovrel::repl
