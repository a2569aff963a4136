// The list menu drawn in place of the input box: the main menu, the model,
// theme and conversation pickers. While one is open every key comes here;
// a chosen row goes back to the screen with what the menu was opened for.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/program.hpp"
#include "style/style.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// One row of a menu.
struct MenuItem {
  std::string label;
  std::string desc;
  std::string badge;  // empty for none
  style::Style badge_style;
  bool dim = false;    // shown dimmed; can still be chosen
  std::string value;   // what the choice carries: a command line, alias, theme name or id
  std::string detail;  // a line shown under the row (a filter's match); empty for none
};

// What a menu was opened for, and so what choosing one of its rows does.
struct PickCommand {};  // the row's value is a command line
struct PickModel {};    // the row's value is a model alias
struct PickTheme {};    // the row's value is a theme name
struct PickRewind {};   // the row's value is the position of a request in the conversation
using MenuPurpose = std::variant<PickCommand, PickModel, PickTheme, PickRewind>;

/// A menu. `items` is never empty while it is open.
struct Menu {
  std::string title;
  std::vector<MenuItem> items;
  std::size_t cursor = 0;
  MenuPurpose purpose;
};

/// The card of `m` for a terminal `width` × `height` cells, `hint` (a
/// styled line, such as what a filter holds) under the title: the one look
/// of every list, also of those that handle their own keys.
std::string MenuCard(const Menu& m, const ui::Styles& s, int width, int height, std::string_view hint = {});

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
  bool pick_model_after_fetch = false;  // the model picker opens once the catalogue arrives
};

}  // namespace dovrel::repl
