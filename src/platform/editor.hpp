// Running the user's text editor on a file, with the terminal handed over:
// $VISUAL, else $EDITOR, else the platform's own (vi, notepad). The command
// may carry arguments ("code --wait", "emacs -nw"); it is split into words
// and started directly, never through a shell, so nothing in the file's
// name can change what runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace dovrel::platform {

/// The editor command: $VISUAL, else $EDITOR (the first that is not blank),
/// else "vi" on POSIX and "notepad" on Windows.
std::string EditorCommand();

/// The platform's own editor, for when neither variable names one.
std::string DefaultEditor();

/// `command` split into words: blanks separate them, single or double
/// quotes keep blanks inside one, a backslash keeps the next character (not
/// inside single quotes). Empty for a blank command.
std::vector<std::string> CommandWords(std::string_view command);

/// Runs `words` followed by `file` on this terminal and waits for it to end.
/// Errors: "editor: empty command", "start <program>: <cause>",
/// "<program> exited with status N" (or "… ended by signal N").
Result<> RunEditor(const std::vector<std::string>& words, const std::string& file);

}  // namespace dovrel::platform
