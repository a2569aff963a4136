// The chat screen: an inline screen of the terminal runtime where the user
// writes requests and reads streamed answers. The home flow opens it with
// the signed-in account and the start model and waits until the user leaves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/records.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "history/history.hpp"
#include "repl/pasted.hpp"
#include "repl/services.hpp"
#include "style/style.hpp"
#include "ui/answer_palette.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// What the chat screen starts with.
struct Options {
  ui::Styles styles;                       // styles of the configured theme
  bool nerd_font = false;                  // glyph set, kept for theme changes
  std::string model;                       // alias of the start model
  std::string cwd;                         // the project folder
  api::Me me;                              // the signed-in account
  api::Usage usage;                        // usage of the current period at start
  std::vector<api::Model> models;          // the catalogue; may be empty
  repl::Services services;                 // what the screen asks of the outside (RealServices)
  std::string mode = "ask";                // the permission mode for /apply, /run and /edit
  std::int64_t notify_after = 10;          // seconds; a longer turn rings when the window is elsewhere (0: never)
  std::string notify_command;              // run instead of the bell when set (notify.hpp)
  bool type_ahead = false;                 // keys typed while an answer streams are kept (type_ahead)
  std::optional<history::Session> resume;  // the saved conversation to go on with (`dovrel -r`)
  /// Which pastes collapse into chips (the settings); the default is the settings' default.
  widget::PasteRules pastes = DefaultPasteRules();
  /// The terminal speaks the kitty keyboard protocol: keys are asked for in its form.
  bool disambiguate_keys = false;
  /// The terminal's background: answers and the theme picker's styles are made for it.
  ui::Background background = ui::Background::Dark;
  /// The colours the terminal shows, for the answers.
  style::Profile profile = style::Profile::NoColor;
};

/// Runs the chat screen inline, on `opt.Services`, until the user quits,
/// signs out or `ctx` ends (both count as a normal end). Other failures of the terminal
/// runtime are returned unchanged.
Result<> Run(const Context& ctx, Options opt);

}  // namespace dovrel::repl
