// Plain mode of the chat screen (`--plain`, `plain = true`), for screen
// readers and simple terminals. The runtime only appends (its plain
// layout): the view is the one line being typed ("you: " and the request,
// or a menu's number), and everything else is printed once as a line of its
// own: the line entered stays as it was typed, notices, a single "waiting
// for the answer" line, the answer under "dovrel:" block by block as each
// one is complete, menus and pickers as numbered lists chosen by typing the
// number and enter. The status line is printed only when asked for
// ("/status", F4). This part watches what each message changed and prints
// it; the screen keeps its parts as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repl/display.hpp"
#include "repl/turn.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

struct Model;

/// "you: ", before the request typed and in its echo.
std::string YouLabel(const ui::Styles& s);
/// "dovrel:", over an answer.
std::string AnswerLabel(const ui::Styles& s);

/// The line over an answer: "◆ model", or plain mode's label.
std::string AnswerHeader(const Display& display, std::string_view model_name);

/// The status line as one line of words, printed by "/status" and F4 in
/// either mode.
std::string StatusLine(const Model& m);

struct Plain {
  /// What a message is compared with once it is handled.
  struct Before {
    std::string line;  // the view
    bool enter = false;
    bool streaming = false;
    bool sending = false;      // reading the request's files, or streaming
    std::size_t accepted = 0;  // inputs accepted so far
    Clock::time_point retry_until{};
  };
  Before Snapshot(const Model& m, const runtime::Msg& msg) const;
  /// `cmd` with what plain mode prints around it: the line just entered
  /// first (unless it went out as a request, whose echo repeats it), then
  /// the notice (taken from the screen), a list just opened and the
  /// waiting line.
  runtime::Cmd After(Model& m, const Before& before, runtime::Cmd cmd);

  /// The line being typed.
  std::string View(const Model& m) const;

  /// A key for a list of `rows` rows: digits, backspace and enter make the
  /// number. Returns the key for the list itself, "enter" with `cursor` on
  /// the row chosen or "esc" (esc, ctrl+c, enter alone); nullopt when the
  /// key was taken here.
  std::optional<runtime::KeyMsg> NumberKey(const runtime::KeyMsg& key, std::size_t rows, std::size_t& cursor);

  std::string number;                // the row number typed so far
  std::string listed;                // the list printed last, while it is open
  std::vector<std::string> pending;  // lines of this part's own to print
};

}  // namespace dovrel::repl
