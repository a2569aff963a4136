// The request editor's own rules: its height follows its lines, and "up"
// and "down" on one line browse the inputs accepted before.
#pragma once

#include <string>
#include <vector>

#include "repl/input_keeper.hpp"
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

}  // namespace dovrel::repl
