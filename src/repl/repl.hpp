// The chat screen: an inline screen of the terminal runtime where the user
// writes requests and reads streamed answers. The home flow opens it with
// the signed-in account and the start model and waits until the user leaves.
#pragma once

#include <string>
#include <vector>

#include "api/records.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "repl/pasted.hpp"
#include "repl/services.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// What the chat screen starts with.
struct Options {
  ui::Styles Styles;                       // styles of the configured theme
  bool NerdFont = false;                   // glyph set, kept for theme changes
  std::string Model;                       // alias of the start model
  std::string Cwd;                         // the project folder
  api::Me Me;                              // the signed-in account
  api::Usage Usage;                        // usage of the current period at start
  std::vector<api::Model> Models;          // the catalogue; may be empty
  repl::Services Services;                 // what the screen asks of the outside (RealServices)
  /// Which pastes collapse into chips (the settings); the default is the settings' default.
  widget::PasteRules Pastes = DefaultPasteRules();
  /// The terminal speaks the kitty keyboard protocol: keys are asked for in its form.
  bool DisambiguateKeys = false;
};

/// Runs the chat screen inline, on `opt.Services`, until the user quits,
/// signs out or `ctx` ends (both count as a normal end). Other failures of the terminal
/// runtime are returned unchanged.
Result<> Run(const Context& ctx, Options opt);

}  // namespace dovrel::repl
