// The command tree of the program, in registration order: the account
// commands, version, config, then help and completion.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <CLI/CLI.hpp>
#include <utility>

#include "cli/info.hpp"
#include "cli/oneshot.hpp"
#include "cli/oneshot_changes.hpp"
#include "cli/piped_input.hpp"
#include "cli/project_trust.hpp"
#include "cli/root.hpp"
#include "cli/run.hpp"
#include "cli/sessions.hpp"
#include "config/build.hpp"
#include "core/quote.hpp"
#include "ui/theme.hpp"

namespace dovrel::cli {

namespace {

// Flags that ask for two different conversations.
Result<> CheckConversationFlags(const OneShotFlags& f) {
  // Each flag counts as 0 or 1, so "-c --save" gives 2 and is refused, while none or one passes.
  const int asked = int{f.continue_latest} + int{!f.resume.empty()} + int{f.save};
  if (asked > 1) return Fail("-c, -r and --save each name the conversation: give one of them");
  return {};
}

// Decides what a run without a sub-command does: list conversations, undo, answer one task, or
// open the chat screen. The order matters, as each branch relies on the earlier ones having
// returned.
Result<> RunRoot(const Context& ctx, const RootFlags& flags, const std::vector<std::string>& words) {
  const std::string task = fmt::format("{}", fmt::join(words, " "));
  // Handled before the service environment is loaded and before standard input is read, since a
  // listing needs neither; the words serve as its search text.
  if (flags.sessions) {
    if (flags.one_shot.Any() || flags.no_intro || flags.plain)
      return Fail("--sessions lists only: give it no other flag");
    return RunSessions(task, stdout, stderr);
  }
  if (auto checked = CheckConversationFlags(flags.one_shot); !checked) return checked;
  auto e = LoadServiceEnv(ctx, flags);
  if (!e) return Fail(e.error());
  // The flag can only switch plain mode on; without it the configured value stands.
  if (flags.plain) e->cfg.plain = true;
  // Text piped in is a task of its own: `echo "what is 2+2" | dovrel`.
  auto input = ReadPipedInput(ctx, kInputGrace, stderr);
  if (!input) return Fail(input.error());
  // Comes after reading standard input, because piped text must be known before it can be refused
  // as a task.
  if (flags.undo) {
    if (!words.empty() || *input || flags.one_shot.Any() || flags.one_shot.apply) {
      return Fail("--undo takes no task and no other one-shot flag");
    }
    return RunUndo(*e);
  }
  // Either words or piped text is enough for a one-shot. Below this line there is no task, so
  // flags that need one are refused and what remains leads to the chat screen.
  if (!words.empty() || *input) return RunOneShot(ctx, task, *input, flags.one_shot, *e);
  if (flags.one_shot.json || flags.one_shot.stream_json) {
    return Fail("--json and --stream-json need a task: words after dovrel or text on standard input");
  }
  if (flags.one_shot.apply || flags.one_shot.yes) {
    return Fail("--apply and --yes need a task: words after dovrel or text on standard input");
  }
  // Of the flags that Any() reports, only --resume also makes sense without a task. It is taken
  // out of a copy, so that whatever Any() still finds there is an error.
  OneShotFlags others = flags.one_shot;
  const std::string resume = std::exchange(others.resume, {});
  if (others.Any()) return Fail("-a, -c, --save and --code need a task: words after dovrel or text on standard input");
  if (resume.empty()) return RunHomeFlow(ctx, flags.no_intro, *e, std::nullopt);
  // Found before the start-up checks: a wrong id fails at once.
  auto session = FindSession(resume);
  if (!session) return Fail(session.error());
  return RunHomeFlow(ctx, flags.no_intro, *e, std::move(*session));
}

// The one-shot's own flags: like --no-intro they belong to the root alone,
// so next to a sub-command they are refused.
void AddOneShotFlags(Tree& t) {
  // The options below are bound to this reference and are written during parsing, so the flags
  // must stay in place as long as the tree does.
  OneShotFlags& f = t.Flags().one_shot;
  // Each -a takes exactly one value, and TakeAll keeps the values of repeated ones. In "-a
  // main.cpp why" the file is main.cpp and "why" stays a task word instead of becoming a second
  // attachment.
  t.Root()
      .add_option("-a,--attach", f.attach, "attach a file to the task (repeatable), as @path does in the chat")
      ->type_name("PATH")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  t.Root().add_flag("-c,--continue", f.continue_latest,
                    "continue the most recent saved conversation and save the turn into it");
  // No extra arguments here either: in "-r ID go on" only the ID belongs to the option, and "go
  // on" is the task.
  t.Root()
      .add_option("-r,--resume", f.resume,
                  "resume the saved conversation ID (or an unambiguous start of it): the chat screen on it, or with a "
                  "task one turn saved into it")
      ->type_name("ID")
      ->allow_extra_args(false);
  t.Root().add_flag("--sessions", t.Flags().sessions,
                    "list the saved conversations, newest first; words after it keep those whose title or messages "
                    "hold them");
  t.Root().add_flag("--save", f.save, "save the one-shot turn as a new conversation");
  CLI::Option* code = t.Root().add_flag("--code", f.code, "print only the contents of the answer's code blocks");
  CLI::Option* render = t.Root().add_flag("--render", f.render, "show the answer as rendered Markdown on a terminal");
  CLI::Option* json =
      t.Root().add_flag("--json", f.json, "print one JSON object when the answer ends (answer, model, usage, error)");
  CLI::Option* stream_json =
      t.Root().add_flag("--stream-json", f.stream_json, "print one JSON object per line as the answer streams");
  // excludes() returns the option it was called on, so both exclusions in the chain apply to the
  // JSON flag. --code and --render do not exclude each other.
  for (CLI::Option* machine : {json, stream_json}) machine->excludes(code)->excludes(render);
  json->excludes(stream_json);
  t.Root().add_flag("--apply", f.apply,
                    "apply the changes the answer proposes (diffs, whole files) after a preview on stderr");
  t.Root().add_flag("--yes", f.yes, "with --apply: apply without asking, also in mode \"ask\"");
  t.Root().add_flag("--undo", t.Flags().undo, "revert the last --apply exactly");
}

// Adds "help", which prints the root's help without a topic, the matching command's help for an
// exact name, and fails for any other word. Call it after the other commands are registered,
// because the suggested names are collected here.
void AddHelpCommand(Tree& tree) {
  // Shared with the callback, because parsing fills the topic in after this function has returned.
  auto topic = std::make_shared<std::string>();
  CLI::App& help =
      tree.Add("help", "Help about any command", [&tree, topic](const Context&, const RootFlags&) -> Result<> {
        // Described when the command runs, not when it is registered, so commands added later are
        // found as well.
        TreeInfo info = tree.Describe();
        if (topic->empty()) {
          fmt::print("{}", HelpText(info, info.root, HelpWidth()));
          return {};
        }
        for (const auto& c : info.commands) {
          if (c.name == *topic) {
            fmt::print("{}", HelpText(info, c, HelpWidth()));
            return {};
          }
        }
        return Fail(fmt::format("unknown help topic {}", QuoteShort(*topic)));
      });
  tree.SetPrintsOnly(help);
  CLI::Option* arg = help.add_option("command", *topic, "the command to explain");
  std::vector<std::string> names;
  for (const auto& c : tree.Describe().commands) names.push_back(c.name);
  names.push_back("completion");  // registered right after this one
  tree.Suggest(arg, names);
}

// Adds "completion". The script is built from the tree as it stands when the command runs, and
// nothing is printed if building it fails.
void AddCompletionCommand(Tree& tree) {
  auto shell = std::make_shared<std::string>();
  CLI::App& cmd = tree.Add("completion", "Generate the autocompletion script for the specified shell",
                           [&tree, shell](const Context&, const RootFlags&) -> Result<> {
                             auto script = CompletionScript(tree.Describe(), *shell);
                             if (!script) return Fail(script.error());
                             fmt::print("{}", *script);
                             return {};
                           });
  tree.SetPrintsOnly(cmd);
  // Required, unlike the topic of "help": there is no default shell, so leaving it out is a parse
  // error.
  CLI::Option* arg = cmd.add_option("shell", *shell, "bash, zsh, fish or powershell")->required();
  tree.Suggest(arg, CompletionShells());
}

}  // namespace

// Builds the whole tree but parses and runs nothing. Values that exist only after parsing, such as
// the words and flags, are therefore read inside the callbacks.
std::unique_ptr<Tree> NewRoot() {
  // Held by pointer because callbacks capture the tree by reference: passing the pointer on leaves
  // the tree at its address, whereas moving the tree itself would leave them dangling.
  auto tree = std::make_unique<Tree>("dovrel", "dovrel [\"task\"]", "Dovrel — terminal-native AI engineering");
  Tree& t = *tree;
  // One list feeds both the help text and the option's values, so the two cannot drift apart.
  std::vector<std::string> themes = ui::ThemeNames();
  t.AddPersistent("--theme", &t.Flags().theme, fmt::format("color theme: {}", fmt::join(themes, ", ")), themes);
  t.AddPersistent(
      "--trust-project", &t.Flags().trust_project,
      "let this folder's .dovrel/config.toml set api_url, network.ca_file, notify_command and a looser mode "
      "for this run");
  t.Root().add_flag("--no-intro", t.Flags().no_intro, "skip the startup animation");
  t.Root().add_flag("--plain", t.Flags().plain,
                    "plain mode for screen readers and simple terminals: no animation, boxes or redrawn lines, "
                    "only lines appended; menus are numbered");
  AddOneShotFlags(t);
  t.SetExamples(
      "  git diff | dovrel review this                  # the piped text goes along as a stdin block\n"
      "  echo \"what is 2+2\" | dovrel                    # piped text alone is the task\n"
      "  dovrel -a src/main.cpp -a Makefile \"why?\"      # attach files, as @path does in the chat\n"
      "  dovrel --save \"plan a cache\"                   # save the turn as a new conversation\n"
      "  dovrel -c \"now write the tests\"                # go on with the newest saved conversation\n"
      "  dovrel --sessions cache                        # saved conversations that talk about a cache\n"
      "  dovrel -r 20260305-14 \"and the eviction?\"      # go on with the conversation of that id\n"
      "  dovrel --code \"a bash loop that …\" > run.sh    # only the code of the answer\n"
      "  dovrel -a src/net.c --apply \"fix the leak\"     # preview, ask, apply the answer's diff\n"
      "  dovrel --undo                                  # revert that apply exactly\n"
      "  dovrel --json \"name a colour\" | jq -r .answer   # the answer and its usage as one JSON object\n"
      "  while read -r f; do dovrel -a \"$f\" sum up < /dev/null; done < list\n");
  // CLI11 ends parsing when it meets this flag, so the root's run callback is not reached.
  t.Root().set_version_flag("-v,--version", fmt::format("dovrel version {}", config::kBuildVersion),
                            "version for dovrel");
  t.SetRootRun([&t](const Context& ctx, const RootFlags& flags) { return RunRoot(ctx, flags, t.Words()); });
  AddAccountCommands(t);
  t.SetPrintsOnly(
      t.Add("version", "Print version information", [](const Context&, const RootFlags&) { return RunVersion(); }));
  // Outlives this function through the callback's copy of the pointer; the flag below writes into
  // the same bool.
  auto all = std::make_shared<bool>(false);
  CLI::App& config = t.Add("config", "Show the active configuration and where it is loaded from",
                           [all](const Context&, const RootFlags& flags) { return RunConfig(flags, *all); });
  config.add_flag("--all", *all, "show every setting, not only the usual ones");
  t.SetPrintsOnly(config);
  // Must stay second to last, directly before completion: it collects the names registered so far
  // and adds "completion" by hand.
  AddHelpCommand(t);
  AddCompletionCommand(t);
  return tree;
}

std::string RootHelp() {
  // The temporary tree is gone after this statement, so the description has to own everything the
  // help text reads.
  TreeInfo info = NewRoot()->Describe();
  return HelpText(info, info.root);
}

}  // namespace dovrel::cli
