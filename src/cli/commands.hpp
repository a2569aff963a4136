// The command tree: the root command and its sub-commands, parsed by CLI11.
// Each sub-command is registered with a run function; parsing picks one and
// `Tree::Execute` runs it with the run context. Parser errors, help and the
// version flag never exit the process: they come back as values.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.hpp"
#include "core/error.hpp"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace dovrel::cli {

/// What the one-shot flags ask for; all off is the plain one-shot.
struct OneShotFlags {
  std::vector<std::string> attach;  // -a/--attach, in the order given
  bool continue_latest = false;     // -c/--continue: the newest saved conversation
  std::string resume;               // -r/--resume: the saved conversation of this id (or id prefix)
  bool save = false;                // --save: a new saved conversation
  bool code = false;                // --code: only the answer's code blocks
  bool render = false;              // --render: the answer as rendered Markdown on a terminal
  bool apply = false;               // --apply: apply the answer's changes when it has ended
  bool yes = false;                 // --yes: apply without asking, also in mode "ask"
  bool json = false;                // --json: one JSON object when the answer ends
  bool stream_json = false;         // --stream-json: one JSON object per line as it streams
  bool Any() const {
    return !attach.empty() || continue_latest || !resume.empty() || save || code || json || stream_json;
  }
};

/// What the command line set, read by every run function.
struct RootFlags {
  bool no_intro = false;       // --no-intro (root only)
  bool plain = false;          // --plain (root only): the plain setting for this run
  std::string theme;           // --theme (every command); empty when not given
  OneShotFlags one_shot;       // -a, -c, --save, --code, --apply, --yes (root only)
  bool undo = false;           // --undo (root only): revert the one-shot's last apply
  bool force_login = false;    // login --force: sign in again without asking
  bool trust_project = false;  // --trust-project (every command): the project file may redirect the service
  bool sessions = false;       // --sessions: list the saved conversations (root only)
};

/// A command's work. Gets the run context (cancelled by Ctrl+C) and the flags.
using RunFn = std::function<Result<>(const Context& ctx, const RootFlags& flags)>;

/// A flag as help and completion show it.
struct FlagInfo {
  std::string long_name;   // "--theme"
  std::string short_name;  // "-v", or empty
  std::string help;
  bool takes_value = false;
  bool persistent = false;          // offered on every command
  std::vector<std::string> values;  // values to suggest, if known
};

/// A positional argument as help and completion show it.
struct ArgInfo {
  std::string name;
  std::vector<std::string> values;  // values to suggest, if known
};

/// One command (the root or a sub-command) as help and completion show it.
struct CommandInfo {
  std::string name;      // "dovrel", "config", …
  std::string usage;     // the root's usage line ("dovrel [\"task\"]"); empty for sub-commands
  std::string examples;  // command lines with a comment each, one a line; may be empty
  std::string help;
  std::vector<FlagInfo> flags;
  std::vector<ArgInfo> args;
};

/// The whole tree: the root and its sub-commands in registration order.
struct TreeInfo {
  CommandInfo root;
  std::vector<CommandInfo> commands;
};

class Tree {
 public:
  /// The root command: `name` is the program name, `usage` its usage line,
  /// `help` its short help. `--theme` (persistent) is added by `NewRoot`.
  Tree(std::string name, std::string usage, std::string help);
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  CLI::App& Root();
  RootFlags& Flags() { return flags_; }
  /// Positional words given to the root command (the task).
  const std::vector<std::string>& Words() const { return words_; }

  /// Registers a sub-command (after those already registered). It gets a
  /// help flag and every persistent flag; add its own flags and positionals
  /// to the returned parser.
  CLI::App& Add(std::string_view name, std::string_view help, RunFn run);
  /// Marks `cmd` (from `Add`) as a command that only prints: an interrupt
  /// may end it the default way, so it runs without the interrupt watch.
  void SetPrintsOnly(const CLI::App& cmd);
  /// Whether the command `args` names needs an interrupt to cancel its run
  /// instead of ending the process: all but those marked `SetPrintsOnly`.
  bool NeedsInterruptWatch(const std::vector<std::string>& args) const;
  /// Example command lines the root's help shows, one a line.
  void SetExamples(std::string examples) { examples_ = std::move(examples); }
  /// Runs `run` when no sub-command is named.
  void SetRootRun(RunFn run) { root_run_ = std::move(run); }
  /// Adds a string flag to the root and to every sub-command, before or after
  /// the sub-command's name. Register persistent flags before sub-commands.
  void AddPersistent(std::string_view name, std::string* target, std::string help,
                     std::vector<std::string> choices = {});
  /// The same for a switch without value.
  void AddPersistent(std::string_view name, bool* target, std::string help);
  /// Values help and completion suggest for `opt` (the option still accepts
  /// any value; the command checks it).
  void Suggest(CLI::Option* opt, std::vector<std::string> values);

  /// Parses `args` (without the program name) and runs the chosen command.
  /// Help and version requests print to standard output and succeed.
  Result<> Execute(const Context& ctx, const std::vector<std::string>& args);

  /// The tree as help and completion show it.
  TreeInfo Describe() const;

 private:
  struct Impl;
  RootFlags flags_;
  std::vector<std::string> words_;
  std::string examples_;
  RunFn root_run_;
  std::unique_ptr<Impl> impl_;
};

/// The help text of `cmd`, one of `tree.root` and `tree.commands`, wrapped
/// at word boundaries to `width` columns (0: not wrapped).
std::string HelpText(const TreeInfo& tree, const CommandInfo& cmd, int width = 0);

/// The width help is wrapped to: the terminal's on a terminal, else 0.
int HelpWidth();

/// The completion script for `shell` ("bash", "zsh", "fish" or "powershell").
Result<std::string> CompletionScript(const TreeInfo& tree, std::string_view shell);

/// The shells `CompletionScript` knows, in the order help lists them.
std::vector<std::string> CompletionShells();

/// Registers `login`, `logout` and `whoami`, in that order.
void AddAccountCommands(Tree& tree);

}  // namespace dovrel::cli
