// The list menu drawn in place of the input box: the main menu, the model,
// theme and conversation pickers. Plain data; opening, keys and drawing are
// operations of the chat model.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "runtime/program.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

struct Model;

/// One row of a menu.
struct MenuItem {
  std::string Label;
  std::string Desc;
  std::string Badge;  // empty for none
  style::Style BadgeStyle;
  bool Dim = false;   // shown dimmed; can still be chosen
  std::string Value;  // what `pick` receives: a command line, alias, theme name or id
};

/// An open menu. `items` is never empty while it is open.
struct Menu {
  std::string title;
  std::vector<MenuItem> items;
  std::size_t cursor = 0;
  /// What choosing a row does; may carry data of its own.
  std::function<runtime::Cmd(Model&, const MenuItem&)> pick;
};

}  // namespace dovrel::repl
