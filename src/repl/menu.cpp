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
  if (budget >= n) return 0;
  return std::clamp(cursor - budget / 2, 0, n - budget);
}

}  // namespace

bool Menus::Open(Menu m) {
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
  if (k == "up" || k == "k" || k == "shift+tab") return move_to((cursor - 1 + n) % n);
  if (k == "home" || k == "pgup") return move_to(0);
  if (k == "end" || k == "pgdown") return move_to(n - 1);
  if (k == "enter" || k == "right") {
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

std::string Menus::View(const ui::Styles& s, int width, int height) const { return MenuCard(*open, s, width, height); }

std::string MenuCard(const Menu& m, const ui::Styles& s, int width, int height, std::string_view hint) {
  const auto& items = m.items;
  const int n = static_cast<int>(items.size());
  const int cursor = static_cast<int>(m.cursor);
  const bool details = std::ranges::any_of(items, [](const MenuItem& it) { return !it.detail.empty(); });
  // Rows with a line under them take two: the window holds half as many.
  const int budget = std::max(height - 10 - (hint.empty() ? 0 : 2), 5) / (details ? 2 : 1);
  const int first = FirstVisible(n, budget, cursor);
  const int last = std::min(first + budget, n);
  const int card_width = std::max(20, width - 4);

  int label_column = 0;
  for (const MenuItem& it : items) label_column = std::max(label_column, style::StringWidth(it.label));
  label_column = std::min(label_column + 2, kMaxLabelColumn);

  std::string text = s.bold.Render(m.title) + "\n\n";
  if (!hint.empty()) text += std::string(hint) + "\n\n";
  if (first > 0) text += s.subtle.Render("  ↑ more") + "\n";
  for (int i = first; i < last; ++i) {
    const MenuItem& it = items[static_cast<size_t>(i)];
    const bool current = i == cursor;
    const style::Style label = current ? (it.dim ? s.muted : s.primary.Bold()) : (it.dim ? s.subtle : s.text);
    text += current ? s.primary.Render("❯ ") : "  ";
    text += label.Render(it.label);
    text += std::string(static_cast<size_t>(std::max(1, label_column - style::StringWidth(it.label))), ' ');
    text += s.muted.Render(it.desc);
    if (!it.badge.empty()) text += " " + it.badge_style.Render(it.badge);
    text += "\n";
    // Inside the card's border and padding, so a long line never wraps.
    if (!it.detail.empty())
      text += s.subtle.Render(style::Truncate("    └ " + it.detail, std::max(card_width - 6, 8))) + "\n";
  }
  if (last < n) text += s.subtle.Render("  ↓ more") + "\n";
  text += "\n" + s.subtle.Render("↑↓ choose  ·  enter select  ·  esc back");
  return s.card.Padding(0, 2).Width(card_width).Render(text);
}

}  // namespace dovrel::repl
