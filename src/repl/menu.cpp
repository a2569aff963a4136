// The list menu drawn in place of the input box: opening, keys, drawing.
// While it is open every key comes here; closing gives the input its focus
// back.
#include <algorithm>

#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr int kMaxLabelColumn = 26;

/// The first visible row of `n` rows for a window of `budget` rows that
/// keeps `cursor` in its middle, except near the ends.
int firstVisible(int n, int budget, int cursor) {
  if (budget >= n) return 0;
  return std::clamp(cursor - budget / 2, 0, n - budget);
}

}  // namespace

void model::openMenu(repl::menu m) {
  if (m.items.empty()) {
    notice = s.Muted.Render("nothing to show");
    return;
  }
  menu = std::move(m);
  input.Blur();
}

runtime::Cmd model::onMenuKey(const runtime::KeyMsg& key) {
  const int n = static_cast<int>(menu->items.size());
  const int cursor = static_cast<int>(menu->cursor);
  const std::string& k = key.key;
  auto moveTo = [&](int row) {
    menu->cursor = static_cast<size_t>(row);
    return runtime::Cmd{};
  };
  if (k == "down" || k == "j" || k == "tab") return moveTo((cursor + 1) % n);
  if (k == "up" || k == "k" || k == "shift+tab") return moveTo((cursor - 1 + n) % n);
  if (k == "home" || k == "pgup") return moveTo(0);
  if (k == "end" || k == "pgdown") return moveTo(n - 1);
  if (k == "enter" || k == "right") {
    // Closed before the pick runs, so the pick may open another menu.
    const repl::menu chosen = std::move(*menu);
    closeMenu();
    return chosen.pick(*this, chosen.items[chosen.cursor]);
  }
  if (k == "esc" || k == "q" || k == "left" || k == "ctrl+c") {
    closeMenu();
    return {};
  }
  return {};
}

std::string model::menuView() const {
  const auto& items = menu->items;
  const int n = static_cast<int>(items.size());
  const int cursor = static_cast<int>(menu->cursor);
  const int budget = std::max(h - 10, 5);
  const int first = firstVisible(n, budget, cursor);
  const int last = std::min(first + budget, n);

  int labelColumn = 0;
  for (const menuItem& it : items) labelColumn = std::max(labelColumn, style::StringWidth(it.Label));
  labelColumn = std::min(labelColumn + 2, kMaxLabelColumn);

  std::string text = s.Bold.Render(menu->title) + "\n\n";
  if (first > 0) text += s.Subtle.Render("  ↑ more") + "\n";
  for (int i = first; i < last; ++i) {
    const menuItem& it = items[static_cast<size_t>(i)];
    const bool current = i == cursor;
    const style::Style label = current ? (it.Dim ? s.Muted : s.Primary.Bold()) : (it.Dim ? s.Subtle : s.Text);
    text += current ? s.Primary.Render("❯ ") : "  ";
    text += label.Render(it.Label);
    text += std::string(static_cast<size_t>(std::max(1, labelColumn - style::StringWidth(it.Label))), ' ');
    text += s.Muted.Render(it.Desc);
    if (!it.Badge.empty()) text += " " + it.BadgeStyle.Render(it.Badge);
    text += "\n";
  }
  if (last < n) text += s.Subtle.Render("  ↓ more") + "\n";
  text += "\n" + s.Subtle.Render("↑↓ choose  ·  enter select  ·  esc back");
  return s.Card.Padding(0, 2).Width(std::max(20, w - 4)).Render(text);
}

}  // namespace dovrel::repl
