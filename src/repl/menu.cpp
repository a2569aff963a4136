/*
 * Keeps at most one open menu, turns key presses into cursor moves or an outcome, and draws the
 * rows as a card. Opening refuses a menu without rows, and the key handler and the drawing rely on
 * that: both read the open menu unchecked, so callers must make sure one is open first.
 */
#include "repl/menu.hpp"

#include <algorithm>

#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr int kMaxLabelColumn = 26;

/// The first visible row of `n` rows for a window of `budget` rows that
/// keeps `cursor` in its middle, except near the ends.
int FirstVisible(int n, int budget, int cursor) {
  // Also keeps the upper bound below from going negative, which std::clamp does not allow. With n
  // = 20 and budget = 8, cursor 10 gives first row 6, and cursor 18 is held at 12.
  if (budget >= n) return 0;
  return std::clamp(cursor - budget / 2, 0, n - budget);
}

}  // namespace

bool Menus::Open(Menu m) {
  // A refused menu leaves one that is already open untouched.
  if (m.items.empty()) return false;
  open = std::move(m);
  return true;
}

Menus::Outcome Menus::OnKey(const runtime::KeyMsg& key) {
  const int n = static_cast<int>(open->items.size());
  const int cursor = static_cast<int>(open->cursor);
  const std::string& k = key.key;
  auto move_to = [&](int row) {
    open->cursor = static_cast<size_t>(row);
    return Outcome{};
  };
  if (k == "down" || k == "j" || k == "tab") return move_to((cursor + 1) % n);
  // Adding n keeps the remainder from going negative: from row 0 of 5, (0 - 1 + 5) % 5 is 4, the
  // last row.
  if (k == "up" || k == "k" || k == "shift+tab") return move_to((cursor - 1 + n) % n);
  if (k == "home" || k == "pgup") return move_to(0);
  if (k == "end" || k == "pgdown") return move_to(n - 1);
  if (k == "enter" || k == "right") {
    // Moved out before the reset, which destroys the stored menu; the purpose, row and cursor are
    // then read from this local.
    Menu chosen = std::move(*open);
    open.reset();
    return {.closed = true, .chosen = MenuChoice{std::move(chosen.purpose), std::move(chosen.items[chosen.cursor])}};
  }
  if (k == "esc" || k == "q" || k == "left" || k == "ctrl+c") {
    open.reset();
    return {.closed = true, .chosen = std::nullopt};
  }
  return {};
}

std::string Menus::View(const ui::Styles& s, int width, int height) const {
  const auto& items = open->items;
  const int n = static_cast<int>(items.size());
  const int cursor = static_cast<int>(open->cursor);
  const int budget = std::max(height - 10, 5);
  const int first = FirstVisible(n, budget, cursor);
  const int last = std::min(first + budget, n);

  int label_column = 0;
  // Measured over all rows, not just the visible ones, so the descriptions do not shift sideways
  // while scrolling.
  for (const MenuItem& it : items) label_column = std::max(label_column, style::StringWidth(it.Label));
  label_column = std::min(label_column + 2, kMaxLabelColumn);

  std::string text = s.Bold.Render(open->title) + "\n\n";
  if (first > 0) text += s.Subtle.Render("  ↑ more") + "\n";
  for (int i = first; i < last; ++i) {
    const MenuItem& it = items[static_cast<size_t>(i)];
    const bool current = i == cursor;
    const style::Style label = current ? (it.Dim ? s.Muted : s.Primary.Bold()) : (it.Dim ? s.Subtle : s.Text);
    text += current ? s.Primary.Render("❯ ") : "  ";
    text += label.Render(it.Label);
    // A label wider than the capped column still gets one space: at width 30, 26 - 30 would be
    // negative and turn into a huge length in the cast.
    text += std::string(static_cast<size_t>(std::max(1, label_column - style::StringWidth(it.Label))), ' ');
    text += s.Muted.Render(it.Desc);
    if (!it.Badge.empty()) text += " " + it.BadgeStyle.Render(it.Badge);
    text += "\n";
  }
  if (last < n) text += s.Subtle.Render("  ↓ more") + "\n";
  text += "\n" + s.Subtle.Render("↑↓ choose  ·  enter select  ·  esc back");
  return s.Card.Padding(0, 2).Width(std::max(20, width - 4)).Render(text);
}

}  // namespace dovrel::repl
