// The command palette: completions offered above the input box while the
// user types a slash command or an @file word.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::repl {

/// One palette entry.
struct Suggestion {
  std::string insert;  // written into the input when taken
  std::string label;   // left column
  std::string desc;    // right column; may be empty
};

/// Whether the palette completes files for `value`: its last word starts
/// with "@" and no slash command is being typed.
bool WantsFiles(std::string_view value);

}  // namespace dovrel::repl
