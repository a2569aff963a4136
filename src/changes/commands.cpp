/*
 * Picks the command to run out of an answer's code blocks and tells whether a command destroys
 * data. A block's language decides whether it counts as shell and whether its text is taken whole
 * or reduced to its prompt lines. The selection applies that same test to every block or to the
 * one asked for, so both paths agree on what a shell block is. The destructive check is separate
 * and looks at the command text alone.
 */
#include "changes/commands.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <regex>

namespace dovrel::changes {
namespace {

// The first word of the info string: "bash title=x" gives "bash". Without a blank, `end` is npos
// and the whole string is kept.
std::string_view Language(std::string_view info) {
  const size_t end = info.find_first_of(" \t");
  return info.substr(0, end);
}

bool IsShell(std::string_view language, bool windows) {
  constexpr std::array<std::string_view, 4> kPosix = {"bash", "sh", "zsh", "shell"};
  constexpr std::array<std::string_view, 6> kWindows = {"powershell", "pwsh", "ps1", "ps", "bat", "cmd"};
  for (std::string_view name : kPosix) {
    if (language == name) return true;
  }
  if (!windows) return false;
  for (std::string_view name : kWindows) {
    if (language == name) return true;
  }
  return false;
}

/// The lines after a "$ " prompt; output lines in between are left out.
std::string PromptLines(std::string_view code) {
  std::string commands;
  size_t start = 0;
  // With `<=` the text after the last line break is visited too, even when empty; `start` then
  // passes the size and the loop ends.
  while (start <= code.size()) {
    size_t end = code.find('\n', start);
    if (end == std::string_view::npos) end = code.size();
    std::string_view line = code.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("$ ")) commands += std::string(line.substr(2)) + "\n";
    start = end + 1;
  }
  // Drops the final line break, so "$ ls", "a.txt", "$ pwd" yields "ls\npwd". A lone "$ " prompt
  // ends up empty and counts as no command.
  if (!commands.empty()) commands.pop_back();
  return commands;
}

// One row of the table below; `reason` views a string literal, so it stays valid after the lookup
// returns.
struct Pattern {
  const char* regex;
  std::string_view reason;
};

// Matched anywhere in the command text, so a pipeline or a second line
// cannot hide one; a pattern's flags stay within one simple command.
constexpr std::array<Pattern, 10> kDestructive = {{
    {R"((^|[^\w-])rm\s+([^;&|\n]*\s)?(-[a-zA-Z]*[rR][a-zA-Z]*|--recursive)\b)", "recursive delete"},
    {R"(\bRemove-Item\b[^;&|\n]*-Recurse\b)", "recursive delete"},
    {R"(\b(rd|rmdir)\s+([^;&|\n]*\s)?/[sS]\b)", "recursive delete"},
    {R"(\bfind\b[^;&|\n]*\s-delete\b)", "recursive delete"},
    {R"(\bgit\s+([^;&|\n]*\s)?reset\s+([^;&|\n]*\s)?--hard\b)", "git reset --hard"},
    {R"(\bgit\s+([^;&|\n]*\s)?clean\s+([^;&|\n]*\s)?-[a-zA-Z]*f)", "git clean -f"},
    {R"(>\s*/dev/(sd|hd|vd|xvd|nvme|mmcblk|disk|loop|md|dm-)\w*)", "writes to a block device"},
    {R"(\bmkfs(\.\w+)?\b)", "mkfs"},
    {R"(\bdd\b[^;&|\n]*\bof=)", "dd of="},
    {R"(\bFormat-Volume\b|\bformat\s+[a-zA-Z]:)", "formats a disk"},
}};

}  // namespace

std::optional<std::string> ShellCommand(const markdown::CodeBlock& block, bool windows) {
  const std::string_view language = Language(block.info);
  if (language == "console") {
    std::string commands = PromptLines(block.code);
    if (commands.empty()) return std::nullopt;
    return commands;
  }
  if (IsShell(language, windows)) return block.code;
  return std::nullopt;
}

Result<std::string> ProposedCommand(const std::vector<markdown::CodeBlock>& blocks, std::optional<size_t> only,
                                    bool windows) {
  if (only) {
    // Zero has to be refused before the subtraction below, which would wrap around.
    if (*only == 0 || *only > blocks.size()) {
      return Fail(fmt::format("no code block {} · the last answer has {}", *only, blocks.size()));
    }
    auto command = ShellCommand(blocks[*only - 1], windows);
    if (!command) return Fail(fmt::format("code block {} is not a shell block", *only));
    return *command;
  }
  std::vector<size_t> shell;
  for (size_t n = 1; n <= blocks.size(); ++n) {
    // Tests for presence, not for text: an empty bash block still counts. Numbers are kept 1-based
    // because the error message shows them as "/run N" choices.
    if (ShellCommand(blocks[n - 1], windows)) shell.push_back(n);
  }
  if (shell.empty()) return Fail("no shell command in the last answer");
  if (shell.size() > 1) {
    // Running several in a row is never what one "/run" should guess.
    return Fail(fmt::format("the last answer has {} shell blocks ({}): /run N picks one", shell.size(),
                            fmt::join(shell, ", ")));
  }
  // Safe to dereference, as the same block with the same flag gave a value in the loop.
  return *ShellCommand(blocks[shell.front() - 1], windows);
}

std::optional<std::string_view> DestructiveReason(std::string_view command) {
  // Compiled once, on the first call, and in table order, because the search below pairs
  // `compiled[i]` with `kDestructive[i]`.
  static const std::vector<std::regex> compiled = [] {
    std::vector<std::regex> out;
    for (const Pattern& p : kDestructive) out.emplace_back(p.regex, std::regex::ECMAScript);
    return out;
  }();
  const std::string text(command);
  for (size_t i = 0; i < kDestructive.size(); ++i) {
    // The first matching row wins, not the first match in the text: "mkfs x; rm -r y" reports
    // "recursive delete".
    if (std::regex_search(text, compiled[i])) return kDestructive[i].reason;
  }
  return std::nullopt;
}

}  // namespace dovrel::changes
