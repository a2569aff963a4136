// A word when a long answer is ready and the user looks elsewhere: the
// bell, plus a desktop notification (OSC 9) on terminals known to show
// one. Whether the window is in front comes from the terminal's focus
// reports; a terminal that never reports counts as not in front.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace dovrel::repl {

struct Notifier {
  /// Turns shorter than this say nothing; zero says nothing ever.
  std::chrono::milliseconds after{10000};
  /// Only a focus report sets this: until one comes, nobody is known to look.
  bool focused = false;
  /// Whether the terminal shows OSC 9 as a desktop notification.
  bool osc9 = false;

  /// What to write to the terminal when a turn of `elapsed` with `model`
  /// ended; empty when the user need not be told.
  std::string TurnEnded(std::chrono::steady_clock::duration elapsed, std::string_view model) const;
};

/// "dovrel: answer ready · 14.2s · deepseek-chat".
std::string ReadyText(std::chrono::steady_clock::duration elapsed, std::string_view model);

/// The terminals known to show OSC 9 ($TERM_PROGRAM iTerm.app, WezTerm, ghostty).
bool TerminalShowsOsc9();

}  // namespace dovrel::repl
