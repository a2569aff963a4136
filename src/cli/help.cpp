// Help texts, laid out from the tree's description: short help, usage lines,
// sub-commands, flags (a sub-command lists the persistent ones as global).
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "cli/commands.hpp"

namespace dovrel::cli {

namespace {

std::string FlagLeft(const FlagInfo& f) {
  std::string left = f.short_name.empty() ? "    " : f.short_name + ", ";
  left += f.long_name;
  if (f.takes_value) left += " string";
  return left;
}

// Two columns: names padded to the longest, three blanks, help text.
std::string Table(const std::vector<std::pair<std::string, std::string>>& rows) {
  size_t width = 0;
  for (const auto& [left, right] : rows) width = std::max(width, left.size());
  std::string out;
  for (const auto& [left, right] : rows) {
    out += fmt::format("  {:<{}}   {}\n", left, width, right);
  }
  return out;
}

std::string FlagTable(const std::vector<FlagInfo>& flags, auto keep) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& f : flags) {
    if (keep(f)) rows.emplace_back(FlagLeft(f), f.help);
  }
  return Table(rows);
}

std::string ArgUsage(const ArgInfo& arg) {
  if (arg.values.empty()) return fmt::format(" [{}]", arg.name);
  return fmt::format(" [{}]", fmt::join(arg.values, "|"));
}

}  // namespace

std::string HelpText(const TreeInfo& tree, const CommandInfo& cmd) {
  const bool root = &cmd == &tree.root;
  std::string out = cmd.help + "\n\nUsage:\n";
  if (root) {
    out += fmt::format("  {} [flags]\n", cmd.usage);
    if (!tree.commands.empty()) out += fmt::format("  {} [command]\n", cmd.name);
  } else {
    std::string args;
    for (const auto& a : cmd.args) args += ArgUsage(a);
    out += fmt::format("  {} {}{} [flags]\n", tree.root.name, cmd.name, args);
  }
  if (root && !tree.commands.empty()) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& c : tree.commands) rows.emplace_back(c.name, c.help);
    out += "\nAvailable Commands:\n" + Table(rows);
  }
  if (root) {
    out += "\nFlags:\n" + FlagTable(cmd.flags, [](const FlagInfo&) { return true; });
    out += fmt::format("\nUse \"{} [command] --help\" for more information about a command.\n",
                       cmd.name);
  } else {
    out += "\nFlags:\n" + FlagTable(cmd.flags, [](const FlagInfo& f) { return !f.persistent; });
    std::string global = FlagTable(cmd.flags, [](const FlagInfo& f) { return f.persistent; });
    if (!global.empty()) out += "\nGlobal Flags:\n" + global;
  }
  return out;
}

}  // namespace dovrel::cli
