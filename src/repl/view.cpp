// The live region at the bottom of the terminal: the answer streaming in,
// the notice or the rate-limit countdown, the menu or the palette and the
// input box, and the status line. Everything finished is printed above it.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "repl/model.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {
namespace {

constexpr std::array<std::string_view, 10> kSpinnerFrames = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                             "⠴", "⠦", "⠧", "⠇", "⠏"};
constexpr std::array<std::string_view, 6> kThinkingPhrases = {
    "decrypting context", "compiling thoughts", "routing through neural mesh",
    "spinning up cores",  "parsing intent",     "tracing call graph"};

std::string Join(const std::vector<std::string>& blocks) {
  std::string out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out += '\n';
    out += blocks[i];
  }
  return out;
}

/// The last `budget` lines of `text` (all of it when it has fewer), found
/// from the end so a long answer costs only what is shown.
std::string_view LastLines(std::string_view text, int budget) {
  size_t pos = text.size();
  for (int seen = 0; pos > 0; --pos) {
    if (text[pos - 1] == '\n' && ++seen == budget) return text.substr(pos);
  }
  return text;
}

}  // namespace

std::string Model::View() { return std::as_const(*this).View(); }

std::string Model::View() const {
  if (w == 0) return {};
  std::vector<std::string> blocks;
  if (streaming) blocks.push_back(LiveView());
  if (now < retry_until) {
    blocks.push_back(Countdown(retry_until - now));
  } else if (!notice.empty()) {
    blocks.push_back("  " + notice);
  }
  if (menu) {
    blocks.push_back(MenuView());
  } else {
    if (search) {
      blocks.push_back(search->View(input_hist, s, w));
    } else if (!streaming && !palette.empty()) {
      blocks.push_back(PaletteView(palette));
    }
    blocks.push_back(InputBox());
  }
  blocks.push_back(StatusBar());
  return Join(blocks);
}

std::string Model::Spinner() const {
  return s.Primary.Render(kSpinnerFrames[static_cast<size_t>(frame % 10)]);
}

std::string Model::LiveView() const {
  // A frame's time may trail the turn's start by a moment: never "-0.0s".
  const double seconds = std::chrono::duration<double>(std::max(now - started, Clock::duration::zero())).count();
  const std::string elapsed = s.Subtle.Render(fmt::format("{:.1f}s", seconds));
  // The waiting line until the answer shows; an answer partly printed above
  // may have no open block for a moment.
  if (live.empty() && !(answer_stream && answer_stream->Printed())) {
    std::string phrase;
    if (reasoning.empty()) {
      phrase = std::string(kThinkingPhrases[static_cast<size_t>((frame / 15) % 6)]) +
               std::string(static_cast<size_t>((frame / 4) % 4), '.');
    } else {
      phrase = fmt::format("reasoning · {} chars", ui::Compact(static_cast<std::int64_t>(reasoning.size())));
    }
    return "\n  " + Spinner() + " " + s.Muted.Render(phrase) + "  " + elapsed + "  " +
           s.Subtle.Render("esc to stop");
  }
  std::string_view text = live;
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // The start of a long open block scrolls away while it streams.
  const int budget = h - 8;
  if (budget > 3) text = LastLines(text, budget);
  const std::string header = s.Secondary.Render("◆ " + style::Sanitize(model_name, false)) + "  " +
                             Spinner() + "  " + elapsed;
  return header + "\n" + std::string(text);
}

// Lines of the live region an answer may fill before its final blocks move
// to the scroll-back: the streaming area's own budget, and three lines in a
// window too low for one.
int Model::AnswerBudget() const { return std::max(h - 8, 3); }

std::string Model::InputBox() const {
  const std::string& border = streaming || compacting ? s.Theme.Subtle : s.Theme.Secondary;
  return style::Style()
      .RoundedBorder()
      .BorderForeground(border)
      .Padding(0, 1)
      .Width(std::max(10, w - 4))
      .Render(input.View());
}

std::string Model::StatusBar() const {
  const std::string sep = s.Subtle.Render("  │  ");
  std::string left = " " + s.Primary.Render(style::Sanitize(model_name, false)) + sep +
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
