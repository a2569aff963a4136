// The request editor's own rules: its height follows its lines, "up" and
// "down" on one line browse the inputs accepted before, and the keys that
// work on what is typed rather than in it (the history search, typing
// ahead, the ctrl+x prefix, the double ctrl+c) keep their state here.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "repl/history_search.hpp"
#include "repl/input_keeper.hpp"
#include "repl/type_ahead.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"
#include "widget/input.hpp"

namespace dovrel::repl {

enum class Direction { Up, Down };

/// The input's height follows its line count, 1 to 8 rows.
void ResizeInput(widget::Input& input);

/// Every accepted input (requests and slash commands), oldest first, and
/// where browsing is.
struct InputHistory {
  /// Starts with the inputs of earlier runs, oldest first.
  void Load(std::vector<std::string> earlier);
  /// Records an accepted input; browsing starts again from the newest.
  void Add(std::string text);
  /// Moves through the entries and shows the one reached in `input` (an
  /// empty input past the newest).
  void Browse(Direction dir, widget::Input& input);

  std::vector<std::string> entries;
  int pos = 0;         // == entries.size() when not browsing
  InputKeeper keeper;  // the accepted inputs on their way to later runs
};

/// What the user types beyond the text in the input: the inputs accepted
/// before and their search, the requests typed ahead while an answer
/// streams, and the keys that wait for a second one.
struct Typing {
  using TimePoint = std::chrono::steady_clock::time_point;
  /// What ctrl+c does when no answer streams.
  enum class CtrlC { Cleared, Armed, Quit };

  /// ctrl+r: the search over the history opens, unless there is none.
  void OpenSearch();
  /// A key while the search is open; a match taken goes into `input`.
  void OnSearchKey(const runtime::KeyMsg& key, widget::Input& input);
  /// ctrl+c on `input` at `now`: clears a text (even blanks); on an empty
  /// input arms the double press, or quits on the second within 2 seconds.
  CtrlC OnCtrlC(widget::Input& input, TimePoint now);
  /// A key that reaches the input: the double ctrl+c is disarmed.
  void Disarm() { quit_armed_at = {}; }
  /// The input inside its border, `width` cells for the box, the queued
  /// requests over the input; `dimmed` while the input waits.
  std::string InputBox(const widget::Input& input, bool dimmed, const ui::Styles& s, int width) const;

  InputHistory history;
  std::optional<HistorySearch> search;  // ctrl+r, while open
  TypeAhead ahead;                      // requests typed while an answer streams (the type_ahead setting)
  bool after_ctrl_x = false;            // ctrl+x waits for its second key (ctrl+e: the editor)
  TimePoint quit_armed_at{};            // when ctrl+c was pressed on an empty input; zero when not armed
};

}  // namespace dovrel::repl
