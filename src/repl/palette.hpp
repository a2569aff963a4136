// The command palette: completions offered above the input box while the
// user types a slash command or an @file word.
#pragma once

#include <string>

namespace dovrel::repl {

/// One palette entry.
struct Suggestion {
  std::string insert;  // written into the input when taken
  std::string label;   // left column
  std::string desc;    // right column; may be empty
};

}  // namespace dovrel::repl
