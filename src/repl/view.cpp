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

std::string Model::View() const {
  // Tested before the plain layout, so with a width of zero neither layout draws anything.
  if (display.w == 0) return {};
  if (display.plain) return plain.View(*this);
  std::vector<std::string> blocks;
  if (turn.streaming) blocks.push_back(turn.View(display, chat.model_name));
  // The run view gets the height less 10 rows, but at least 3: a 24-row terminal gives it 14, a
  // 12-row one 3.
  if (proposals.running) blocks.push_back(proposals.RunView(display.s, display.w, std::max(display.h - 10, 3)));
  // The countdown hides the notice without clearing it, so a notice still set shows again once the
  // wait is over.
  if (turn.Waiting(display.now)) {
    blocks.push_back(turn.Countdown(display.s, display.now));
  } else if (!notice.empty()) {
    blocks.push_back("  " + notice);
  }
  // An open menu wins over the session list, and either one replaces the input box along with the
  // search, palette and rewind blocks.
  if (menus.IsOpen()) {
    blocks.push_back(menus.View(display.s, display.w, display.h));
  } else if (sessions.IsOpen()) {
    blocks.push_back(sessions.View(display.s, display.w, display.h, chat.session_id));
  } else {
    if (typing.search) {
      blocks.push_back(typing.search->View(typing.history.entries, display.s, display.w));
    } else if (!turn.streaming && !palette.entries.empty()) {
      blocks.push_back(palette.View(display.s));
    }
    // An empty block must not be pushed, because Join would still put a line break around it and
    // leave a blank row.
    if (std::string rewound = rewind.View(chat, display.s, display.w); !rewound.empty()) {
      blocks.push_back(std::move(rewound));
    }
    blocks.push_back(typing.InputBox(input, turn.streaming || compaction.running, display.s, display.w));
  }
  blocks.push_back(StatusBar());
  return Join(blocks);
}

std::string Model::StatusBar() const {
  const std::string sep = display.s.subtle.Render("  │  ");
  // Names are sanitized before Render adds its styling; the other way round, the cleaning would
  // also see the styling's own escape sequences.
  std::string left = " " + display.s.primary.Render(style::Sanitize(chat.model_name, false)) + sep +
                     display.s.accent.Bold().Render(style::Upper(style::Sanitize(opt.me.plan.name, false))) + sep +
                     ui::CreditsBar(account.usage.credits_used, account.usage.credits_total, 10, display.s) +
                     account.Segments(Accounting::Window(opt.models, chat), chat, opt.cwd, display.s, sep);
  const std::string right =
      display.s.subtle.Render("F2 menu · F3 models  ") + display.s.subtle.Render(ui::ShortPath(opt.cwd, 28)) + " ";
  // Two columns are held back: at width 80, a left part of 45 and a right part of 25 leave a gap
  // of 8. Below 2 the right part is dropped whole, which also keeps a negative gap out of the cast
  // to size_t.
  const int gap = display.w - style::StringWidth(left) - style::StringWidth(right) - 2;
  if (gap < 2) return left;
  return left + std::string(static_cast<size_t>(gap), ' ') + right;
}

}  // namespace dovrel::repl
