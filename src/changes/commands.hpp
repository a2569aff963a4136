// Commands an answer proposes to run: its shell code blocks, and the
// patterns that always ask first because they destroy data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "markdown/code_blocks.hpp"

namespace dovrel::changes {

/// The command text of a shell block: the whole block for bash, sh, zsh
/// and shell (and powershell, pwsh, ps1, ps, bat and cmd where `windows`),
/// only the lines after a "$ " prompt for console. Absent for any other
/// block, or a console block without a prompt line.
std::optional<std::string> ShellCommand(const markdown::CodeBlock& block, bool windows);

/// The command of block `only` (1-based), or of the answer's one shell block
/// when absent. Errors: "no shell command in the last answer", "the last
/// answer has 3 shell blocks (1, 4, 5): /run N picks one", "no code block N
/// · the last answer has M", "code block N is not a shell block".
Result<std::string> ProposedCommand(const std::vector<markdown::CodeBlock>& blocks, std::optional<size_t> only,
                                    bool windows);

/// What makes `command` destructive, in words ("recursive delete",
/// "git reset --hard", …), or absent. Such a command is always confirmed,
/// whatever the mode.
std::optional<std::string_view> DestructiveReason(std::string_view command);

}  // namespace dovrel::changes
