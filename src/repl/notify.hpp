// A word when a long answer is ready and the user looks elsewhere: the
// bell, plus a desktop notification (OSC 9) on terminals known to show
// one. Whether the window is in front comes from the terminal's focus
// reports; a terminal that never reports counts as not in front.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/program.hpp"

namespace dovrel::repl {

struct Notifier {
  /// Turns shorter than this say nothing; zero says nothing ever.
  std::chrono::milliseconds after{10000};
  /// Only a focus report sets this: until one comes, nobody is known to look.
  bool focused = false;
  /// Whether the terminal shows OSC 9 as a desktop notification.
  bool osc9 = false;
  /// The user's `notify_command` in words; when set it runs instead of the bell.
  std::vector<std::string> command;

  /// What to write to the terminal when a turn of `elapsed` with `model`
  /// ended; empty when the user need not be told or the command tells them.
  std::string TurnEnded(std::chrono::steady_clock::duration elapsed, std::string_view model) const;
  /// Whether a turn of `elapsed` that just ended needs a word at all.
  bool Due(std::chrono::steady_clock::duration elapsed) const;
  /// The same word for the user's command: it runs off the loop with a JSON
  /// object on its standard input; a failure comes back as an Error message.
  /// Empty when the user need not be told or no command is set.
  runtime::Cmd RunCommand(std::chrono::steady_clock::duration elapsed, std::string_view model,
                          std::string_view conversation) const;
};

/// `notify_command` split at blanks into the program and its arguments;
/// nothing is quoted, expanded or handed to a shell.
std::vector<std::string> CommandWords(std::string_view setting);

/// What the command reads: {"event":"answer_ready","model":…,"elapsed_ms":…,"conversation":…}.
std::string CommandInput(std::chrono::steady_clock::duration elapsed, std::string_view model,
                         std::string_view conversation);

/// "dovrel: answer ready · 14.2s · deepseek-chat".
std::string ReadyText(std::chrono::steady_clock::duration elapsed, std::string_view model);

/// The terminals known to show OSC 9 ($TERM_PROGRAM iTerm.app, WezTerm, ghostty).
bool TerminalShowsOsc9();

}  // namespace dovrel::repl
