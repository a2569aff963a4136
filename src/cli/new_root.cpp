// The command tree of the program, in registration order: the account
// commands, version, config, then help and completion.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/info.hpp"
#include "cli/root.hpp"
#include "cli/run.hpp"
#include "config/build.hpp"
#include "core/quote.hpp"
#include "ui/theme.hpp"

namespace dovrel::cli {

namespace {

Result<> RunRoot(const Context& ctx, const RootFlags& flags, const std::vector<std::string>& words) {
  auto e = LoadEnv(flags.theme);
  if (!e) return Fail(e.error());
  if (flags.render) e->cfg.Render = true;
  if (!words.empty()) return RunOneShot(ctx, words, *e);
  return RunHomeFlow(ctx, flags.NoIntro, *e);
}

void AddHelpCommand(Tree& tree) {
  auto topic = std::make_shared<std::string>();
  CLI::App& help = tree.Add("help", "Help about any command", [&tree, topic](const Context&, const RootFlags&) -> Result<> {
    TreeInfo info = tree.Describe();
    if (topic->empty()) {
      fmt::print("{}", HelpText(info, info.root));
      return {};
    }
    for (const auto& c : info.commands) {
      if (c.name == *topic) {
        fmt::print("{}", HelpText(info, c));
        return {};
      }
    }
    return Fail(fmt::format("unknown help topic {}", Quote(*topic)));
  });
  CLI::Option* arg = help.add_option("command", *topic, "the command to explain");
  std::vector<std::string> names;
  for (const auto& c : tree.Describe().commands) names.push_back(c.name);
  names.push_back("completion");  // registered right after this one
  tree.Suggest(arg, names);
}

void AddCompletionCommand(Tree& tree) {
  auto shell = std::make_shared<std::string>();
  CLI::App& cmd = tree.Add("completion", "Generate the autocompletion script for the specified shell",
                           [&tree, shell](const Context&, const RootFlags&) -> Result<> {
                             auto script = CompletionScript(tree.Describe(), *shell);
                             if (!script) return Fail(script.error());
                             fmt::print("{}", *script);
                             return {};
                           });
  CLI::Option* arg = cmd.add_option("shell", *shell, "bash, zsh, fish or powershell")->required();
  tree.Suggest(arg, CompletionShells());
}

}  // namespace

std::unique_ptr<Tree> NewRoot() {
  auto tree = std::make_unique<Tree>("dovrel", "dovrel [\"task\"]",
                                     "Dovrel — terminal-native AI engineering");
  Tree& t = *tree;
  std::vector<std::string> themes = ui::ThemeNames();
  t.AddPersistent("--theme", &t.Flags().theme,
                  fmt::format("color theme: {}", fmt::join(themes, ", ")), themes);
  t.Root().add_flag("--no-intro", t.Flags().NoIntro, "skip the startup animation");
  t.Root().add_flag("--render", t.Flags().render, "show a one-shot answer as rendered Markdown on a terminal");
  t.Root().set_version_flag("-v,--version", fmt::format("dovrel version {}", config::buildVersion),
                            "version for dovrel");
  t.SetRootRun([&t](const Context& ctx, const RootFlags& flags) {
    return RunRoot(ctx, flags, t.Words());
  });
  AddAccountCommands(t);
  t.Add("version", "Print version information",
        [](const Context&, const RootFlags&) { return RunVersion(); });
  t.Add("config", "Show the active configuration and where it is loaded from",
        [](const Context&, const RootFlags& flags) { return RunConfig(flags); });
  AddHelpCommand(t);
  AddCompletionCommand(t);
  return tree;
}

std::string RootHelp() {
  TreeInfo info = NewRoot()->Describe();
  return HelpText(info, info.root);
}

}  // namespace dovrel::cli
