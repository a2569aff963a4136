// The list menu drawn in place of the input box: the main menu, the model,
// theme and conversation pickers. While one is open every key comes here;
// a chosen row goes back to the screen with what the menu was opened for.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "history/history.hpp"
#include "runtime/program.hpp"
#include "style/style.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// One row of a menu.
struct MenuItem {
  std::string Label;
  std::string Desc;
  std::string Badge;  // empty for none
  style::Style BadgeStyle;
  bool Dim = false;   // shown dimmed; can still be chosen
  std::string Value;  // what the choice carries: a command line, alias, theme name or id
};

// What a menu was opened for, and so what choosing one of its rows does.
struct PickCommand {};  // the row's value is a command line
struct PickModel {};    // the row's value is a model alias
struct PickTheme {};    // the row's value is a theme name
/// The row's value is the id of one of `saved`, the list read when the
/// picker opened (a pick resumes from it, not from the files again).
struct PickSession {
  std::shared_ptr<const std::vector<history::Session>> saved;
};
using MenuPurpose = std::variant<PickCommand, PickModel, PickTheme, PickSession>;

/// A menu. `items` is never empty while it is open.
struct Menu {
  std::string title;
  std::vector<MenuItem> items;
  std::size_t cursor = 0;
  MenuPurpose purpose;
};

/// A row chosen in a menu, with what the menu was for.
struct MenuChoice {
  MenuPurpose purpose;
  MenuItem row;
};

/// The open menu, if any.
struct Menus {
  /// Opens `m`; false (and nothing opens) when it has no rows.
  bool Open(Menu m);
  bool IsOpen() const { return open.has_value(); }
  /// A key for the open menu. The menu is closed once the key returns a
  /// choice or `closed` is set; closed before the choice is acted on, so
  /// that may open another menu.
  struct Outcome {
    bool closed = false;
    std::optional<MenuChoice> chosen;
  };
  Outcome OnKey(const runtime::KeyMsg& key);
  /// The open menu's card for a terminal `width` × `height` cells.
  std::string View(const ui::Styles& s, int width, int height) const;

  std::optional<Menu> open;
};

}  // namespace dovrel::repl
