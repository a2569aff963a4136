// The live region at the bottom of the terminal: the answer streaming in,
// the notice or the rate-limit countdown, the menu or the palette and the
// input box, and the status line. Everything finished is printed above it.
#include <algorithm>
#include <utility>

#include "repl/model.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {
namespace {

std::string Join(const std::vector<std::string>& blocks) {
  std::string out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out += '\n';
    out += blocks[i];
  }
  return out;
}

}  // namespace

std::string Model::View() { return std::as_const(*this).View(); }

std::string Model::View() const {
  if (w == 0) return {};
  std::vector<std::string> blocks;
  if (turn.streaming) blocks.push_back(turn.View(s, chat.model_name, now, frame, h));
  if (turn.Waiting(now)) {
    blocks.push_back(turn.Countdown(s, now));
  } else if (!notice.empty()) {
    blocks.push_back("  " + notice);
  }
  if (menus.IsOpen()) {
    blocks.push_back(menus.View(s, w, h));
  } else {
    if (search) {
      blocks.push_back(search->View(inputs.entries, s, w));
    } else if (!turn.streaming && !palette.entries.empty()) {
      blocks.push_back(palette.View(s));
    }
    blocks.push_back(InputBox());
  }
  blocks.push_back(StatusBar());
  return Join(blocks);
}

std::string Model::InputBox() const {
  const std::string& border = turn.streaming || compaction.running ? s.Theme.Subtle : s.Theme.Secondary;
  return style::Style()
      .RoundedBorder()
      .BorderForeground(border)
      .Padding(0, 1)
      .Width(std::max(10, w - 4))
      .Render(input.View());
}

std::string Model::StatusBar() const {
  const std::string sep = s.Subtle.Render("  │  ");
  std::string left = " " + s.Primary.Render(style::Sanitize(chat.model_name, false)) + sep +
                     s.Accent.Bold().Render(style::Upper(style::Sanitize(opt.Me.Plan.Name, false))) + sep +
                     ui::CreditsBar(usage.CreditsUsed, usage.CreditsTotal, 10, s);
  if (session_tokens > 0) left += sep + s.Muted.Render("⇅ " + ui::Compact(session_tokens) + " tok");
  const std::string right =
      s.Subtle.Render("F2 menu · F3 models  ") + s.Subtle.Render(ui::ShortPath(opt.Cwd, 28)) + " ";
  const int gap = w - style::StringWidth(left) - style::StringWidth(right) - 2;
  if (gap < 2) return left;
  return left + std::string(static_cast<size_t>(gap), ' ') + right;
}

}  // namespace dovrel::repl
