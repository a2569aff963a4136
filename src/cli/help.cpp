// Help texts, laid out from the tree's description: short help, usage lines,
// sub-commands, flags (a sub-command lists the persistent ones as global).
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>

#include "cli/commands.hpp"
#include "platform/terminal_info.hpp"
#include "style/style.hpp"

namespace dovrel::cli {

namespace {

std::string FlagLeft(const FlagInfo& f) {
  std::string left = f.short_name.empty() ? "    " : f.short_name + ", ";
  left += f.long_name;
  if (f.takes_value) left += " string";
  return left;
}

// The narrowest help column worth keeping beside the names; below it the
// help text goes under its name.
constexpr int kMinHelpCells = 24;

// `text` word-wrapped to `cells` (0: as it is), each line after the first
// indented by `indent` blanks.
std::string Hanging(std::string_view text, int cells, int indent) {
  if (cells <= 0) return std::string(text);
  std::string wrapped = style::Wrap(text, cells);
  std::string out;
  for (size_t at = 0; at <= wrapped.size();) {
    size_t end = std::min(wrapped.find('\n', at), wrapped.size());
    if (at > 0) out += "\n" + std::string(static_cast<size_t>(indent), ' ');
    out.append(wrapped, at, end - at);
    at = end + 1;
  }
  return out;
}

// Two columns: names padded to the longest, three blanks, help text wrapped
// at word boundaries to `width` (0: not wrapped).
std::string Table(const std::vector<std::pair<std::string, std::string>>& rows, int width) {
  size_t names = 0;
  for (const auto& [left, right] : rows) names = std::max(names, left.size());
  const int column = 2 + static_cast<int>(names) + 3;
  const bool beside = width <= 0 || width - column >= kMinHelpCells;
  std::string out;
  for (const auto& [left, right] : rows) {
    if (beside) {
      out += fmt::format("  {:<{}}   {}\n", left, names, Hanging(right, width > 0 ? width - column : 0, column));
    } else {
      out += fmt::format("  {}\n      {}\n", left, Hanging(right, width - 6, 6));
    }
  }
  return out;
}

std::string FlagTable(const std::vector<FlagInfo>& flags, int width, auto keep) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& f : flags) {
    if (keep(f)) rows.emplace_back(FlagLeft(f), f.help);
  }
  return Table(rows, width);
}

// An example too wide for the terminal has its comment on a line of its own.
std::string Examples(std::string_view examples, int width) {
  std::string out;
  for (size_t at = 0; at < examples.size();) {
    size_t end = std::min(examples.find('\n', at), examples.size());
    std::string_view line = examples.substr(at, end - at);
    const size_t comment = line.find("  # ");
    if (width > 0 && style::StringWidth(line) > width && comment != std::string_view::npos) {
      std::string_view command = line.substr(0, line.find_last_not_of(' ', comment) + 1);
      out += Hanging(command, width, 4) + "\n      " + Hanging(line.substr(comment + 2), width - 6, 6) + "\n";
    } else {
      out += Hanging(line, width, 4) + "\n";
    }
    at = end + 1;
  }
  return out;
}

std::string ArgUsage(const ArgInfo& arg, bool values) {
  if (arg.values.empty() || !values) return fmt::format(" [{}]", arg.name);
  return fmt::format(" [{}]", fmt::join(arg.values, "|"));
}

}  // namespace

std::string HelpText(const TreeInfo& tree, const CommandInfo& cmd, int width) {
  const bool root = &cmd == &tree.root;
  std::string out = Hanging(cmd.help, width, 0) + "\n\nUsage:\n";
  if (root) {
    out += fmt::format("  {} [flags]\n", cmd.usage);
    if (!tree.commands.empty()) out += fmt::format("  {} [command]\n", cmd.name);
  } else {
    // The values an argument takes, unless they make the line too wide.
    std::string usage;
    for (const bool values : {true, false}) {
      std::string args;
      for (const auto& a : cmd.args) args += ArgUsage(a, values);
      usage = fmt::format("  {} {}{} [flags]", tree.root.name, cmd.name, args);
      if (width <= 0 || style::StringWidth(usage) <= width) break;
    }
    out += Hanging(usage, width, 4) + "\n";
  }
  if (!cmd.examples.empty()) out += "\nExamples:\n" + Examples(cmd.examples, width);
  if (root && !tree.commands.empty()) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& c : tree.commands) rows.emplace_back(c.name, c.help);
    out += "\nAvailable Commands:\n" + Table(rows, width);
  }
  if (root) {
    out += "\nFlags:\n" + FlagTable(cmd.flags, width, [](const FlagInfo&) { return true; });
    out +=
        "\n" +
        Hanging(fmt::format("Use \"{} [command] --help\" for more information about a command.", cmd.name), width, 0) +
        "\n";
  } else {
    out += "\nFlags:\n" + FlagTable(cmd.flags, width, [](const FlagInfo& f) { return !f.persistent; });
    std::string global = FlagTable(cmd.flags, width, [](const FlagInfo& f) { return f.persistent; });
    if (!global.empty()) out += "\nGlobal Flags:\n" + global;
  }
  return out;
}

int HelpWidth() {
  // One column spare: a line that fills the last column makes some
  // terminals add an empty row.
  const std::optional<int> width = platform::TerminalWidth();
  return width && *width > 1 ? *width - 1 : 0;
}

}  // namespace dovrel::cli
