// The menus the screen opens: the main menu, the model, theme and
// conversation pickers. Each is built from what it lists; a row's choice
// comes back to the screen with the menu's purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "history/history.hpp"
#include "repl/menu.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// A context window in tokens, short: "128k" below a million (thousands
/// rounded down), else millions to one decimal rounded down ("1M", "1.5M").
std::string CtxLabel(std::int64_t tokens);

/// Every option in one place; a row's value is a command line.
Menu MainMenu(std::size_t models);
/// The catalogue, the cursor on the `active` model.
Menu ModelPicker(const std::vector<api::Model>& models, std::string_view active, const ui::Styles& s);
/// Every theme with its swatch.
Menu ThemePicker(const ui::Styles& s);
/// The saved conversations `listed`, newest first; `current` is marked.
Menu SessionPicker(std::vector<history::Session> listed, std::string_view current, const ui::Styles& s);

}  // namespace dovrel::repl
