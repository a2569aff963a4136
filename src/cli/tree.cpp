// The command tree on CLI11. Two rules CLI11 does not know are added here:
// only the first word may name a sub-command (a task such as "explain the
// config command" stays a task, "help config" asks about config), and the root's own flags are refused next
// to a sub-command, wherever they stand.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <set>
#include <type_traits>
#include <variant>

#include "cli/commands.hpp"

namespace dovrel::cli {

struct Tree::Impl {
  std::unique_ptr<CLI::App> app;
  std::string usage;
  struct Sub {
    CLI::App* app;
    RunFn run;
    bool prints_only = false;
  };
  std::vector<Sub> subs;
  struct Persistent {
    std::string name;
    std::variant<std::string*, bool*> target;
    std::string help;
    std::vector<std::string> choices;
  };
  std::vector<Persistent> persistent;
  std::map<const CLI::Option*, std::vector<std::string>> suggestions;
  std::set<const CLI::Option*> persistent_opts;

  void AddPersistentTo(Tree& tree, CLI::App& cmd, Persistent& p) {
    CLI::Option* opt = std::visit(
        [&](auto* target) {
          if constexpr (std::is_same_v<decltype(target), bool*>) {
            return cmd.add_flag(p.name, *target, p.help);
          } else {
            return cmd.add_option(p.name, *target, p.help);
          }
        },
        p.target);
    persistent_opts.insert(opt);
    if (!p.choices.empty()) tree.Suggest(opt, p.choices);
  }

  std::vector<std::string> SuggestionsFor(const CLI::Option* opt) const {
    auto it = suggestions.find(opt);
    return it == suggestions.end() ? std::vector<std::string>{} : it->second;
  }

  CommandInfo Describe(const CLI::App& cmd) const {
    CommandInfo info{cmd.get_name(), "", "", cmd.get_description(), {}, {}};
    for (const CLI::Option* opt : cmd.get_options()) {
      if (opt->get_positional()) {
        if (&cmd != app.get()) info.args.push_back({opt->get_name(), SuggestionsFor(opt)});
        continue;
      }
      FlagInfo flag;
      flag.long_name = opt->get_lnames().empty() ? "" : "--" + opt->get_lnames().front();
      flag.short_name = opt->get_snames().empty() ? "" : "-" + opt->get_snames().front();
      flag.help = opt->get_description();
      flag.takes_value = opt->get_expected_max() > 0;
      flag.persistent = persistent_opts.count(opt) != 0;
      flag.values = SuggestionsFor(opt);
      info.flags.push_back(std::move(flag));
    }
    return info;
  }

  bool IsCommand(std::string_view word) const {
    return std::any_of(subs.begin(), subs.end(), [&](const Sub& s) { return s.app->get_name() == word; });
  }

  // The sub-command named by the first word that is not a flag (or a
  // flag's value), or "" when that word is the start of a task. No later
  // word names a sub-command: our sub-commands have none of their own.
  std::string CommandNamed(const std::vector<std::string>& args) const {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--") return "";
      if (a.size() > 1 && a[0] == '-') {
        const CLI::Option* opt = app->get_option_no_throw(a);
        if (a.find('=') == std::string::npos && opt != nullptr && opt->get_expected_max() > 0) ++i;
        continue;
      }
      return IsCommand(a) ? a : "";
    }
    return "";
  }

  // "--name=" hands CLI11 an empty value, which it reads as no value at all
  // and then takes the next word instead; spelled "--name ''" it works. So an
  // empty inline value is split into the flag and an empty word.
  std::vector<std::string> SplitEmptyValues(const std::vector<std::string>& args) const {
    std::vector<std::string> out;
    bool flags_end = false;
    for (const std::string& a : args) {
      flags_end = flags_end || a == "--";
      std::string name = a.substr(0, a.size() - 1);
      if (!flags_end && a.size() > 3 && a.starts_with("--") && a.back() == '=' && name.find('=') == std::string::npos &&
          TakesValue(name)) {
        out.push_back(std::move(name));
        out.emplace_back();
        continue;
      }
      out.push_back(a);
    }
    return out;
  }

  bool TakesValue(const std::string& name) const {
    const CLI::Option* opt = app->get_option_no_throw(name);
    for (size_t i = 0; opt == nullptr && i < subs.size(); ++i) {
      opt = subs[i].app->get_option_no_throw(name);
    }
    return opt != nullptr && opt->get_expected_max() > 0;
  }

  // A flag of the root alone (not persistent, not help or version) given
  // together with a sub-command is refused as the sub-command would refuse it.
  void RejectRootFlagsWithCommand() const {
    if (app->get_subcommands().empty()) return;
    for (const CLI::Option* opt : app->get_options()) {
      if (opt->get_positional() || opt->count() == 0 || persistent_opts.count(opt) != 0) continue;
      throw CLI::ExtrasError({opt->get_name()});
    }
  }
};

Tree::Tree(std::string name, std::string usage, std::string help) : impl_(std::make_unique<Impl>()) {
  impl_->app = std::make_unique<CLI::App>(std::move(help), name);
  impl_->usage = std::move(usage);
  impl_->app->set_help_flag("-h,--help", "help for " + name);
  impl_->app->add_option("task", words_, "the task to answer once");
}

Tree::~Tree() = default;

CLI::App& Tree::Root() { return *impl_->app; }

CLI::App& Tree::Add(std::string_view name, std::string_view help, RunFn run) {
  CLI::App* sub = impl_->app->add_subcommand(std::string(name), std::string(help));
  sub->set_help_flag("-h,--help", fmt::format("help for {}", name));
  for (auto& p : impl_->persistent) impl_->AddPersistentTo(*this, *sub, p);
  impl_->subs.push_back({sub, std::move(run)});
  return *sub;
}

void Tree::SetPrintsOnly(const CLI::App& cmd) {
  for (auto& s : impl_->subs) {
    if (s.app == &cmd) s.prints_only = true;
  }
}

bool Tree::NeedsInterruptWatch(const std::vector<std::string>& args) const {
  std::string named = impl_->CommandNamed(impl_->SplitEmptyValues(args));
  return std::none_of(impl_->subs.begin(), impl_->subs.end(),
                      [&](const Impl::Sub& s) { return s.prints_only && s.app->get_name() == named; });
}

void Tree::AddPersistent(std::string_view name, std::string* target, std::string help,
                         std::vector<std::string> choices) {
  auto& p =
      impl_->persistent.emplace_back(Impl::Persistent{std::string(name), target, std::move(help), std::move(choices)});
  impl_->AddPersistentTo(*this, *impl_->app, p);
  for (auto& sub : impl_->subs) impl_->AddPersistentTo(*this, *sub.app, p);
}

void Tree::AddPersistent(std::string_view name, bool* target, std::string help) {
  auto& p = impl_->persistent.emplace_back(Impl::Persistent{std::string(name), target, std::move(help), {}});
  impl_->AddPersistentTo(*this, *impl_->app, p);
  for (auto& sub : impl_->subs) impl_->AddPersistentTo(*this, *sub.app, p);
}

void Tree::Suggest(CLI::Option* opt, std::vector<std::string> values) { impl_->suggestions[opt] = std::move(values); }

TreeInfo Tree::Describe() const {
  TreeInfo out{impl_->Describe(*impl_->app), {}};
  out.root.usage = impl_->usage;
  out.root.examples = examples_;
  for (const auto& s : impl_->subs) out.commands.push_back(impl_->Describe(*s.app));
  return out;
}

Result<> Tree::Execute(const Context& ctx, const std::vector<std::string>& given) {
  CLI::App& app = *impl_->app;
  std::vector<std::string> args = impl_->SplitEmptyValues(given);
  // CLI11 would take any word naming a sub-command as one; only the one
  // chosen here stays visible to it.
  std::string named = impl_->CommandNamed(args);
  for (auto& s : impl_->subs) s.app->disabled(s.app->get_name() != named);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 pops from the back
  try {
    app.parse(reversed);
    impl_->RejectRootFlagsWithCommand();
  } catch (const CLI::CallForHelp&) {
    auto chosen = app.get_subcommands();
    TreeInfo tree = Describe();
    const CommandInfo* cmd = &tree.root;
    for (const auto& c : tree.commands) {
      if (!chosen.empty() && c.name == chosen.front()->get_name()) cmd = &c;
    }
    fmt::print("{}", HelpText(tree, *cmd, HelpWidth()));
    return {};
  } catch (const CLI::CallForVersion& e) {
    fmt::print("{}\n", e.what());
    return {};
  } catch (const CLI::Error& e) {
    return Fail(e.what());
  }
  auto chosen = app.get_subcommands();
  if (chosen.empty()) return root_run_ ? root_run_(ctx, flags_) : Result<>{};
  for (const auto& s : impl_->subs) {
    if (s.app == chosen.front()) return s.run ? s.run(ctx, flags_) : Result<>{};
  }
  return {};
}

}  // namespace dovrel::cli
