/*
 * Prints the chat screen as appended lines by comparing its state before and after each message.
 * Snapshot records the view and the turn's state before a message is handled; After compares them
 * with the model and batches what to print around the message's own command. View gives the one
 * line being typed, and NumberKey turns typed digits into a list choice. The two share `number`,
 * and After clears it when a different list is printed; lines NumberKey wants printed wait in
 * `pending` for After.
 */
#include "repl/plain.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {
namespace {

// Six digits at most keep the number within std::size_t, so parsing it cannot overflow.
constexpr std::size_t kMaxNumberDigits = 6;

// The open list, if any: the main menu, a picker, the conversations.
std::optional<Menu> OpenList(const Model& m) {
  // An open menu comes before the conversations. While those are open but not listing there is no
  // list, and View shows an empty line instead of a number prompt.
  if (m.menus.IsOpen()) return *m.menus.open;
  if (m.sessions.IsOpen() && m.sessions.listing) return m.sessions.Rows(m.display.s, m.chat.session_id);
  return std::nullopt;
}

// What tells one list from another: a pick may open the next one at once.
std::string ListKey(const Menu& menu) {
  // Only the title and the row values count, so a moved cursor or a changed badge does not print
  // the list again, while a change in its rows does.
  std::string key = menu.title;
  for (const MenuItem& row : menu.items) key += "\n" + row.value;
  return key;
}

std::string NumberedList(const Menu& menu, const ui::Styles& s) {
  std::string text = s.bold.Render(menu.title);
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const MenuItem& row = menu.items[i];
    // Rows are numbered from 1; NumberKey takes the 1 off again.
    text += fmt::format("\n  {}. ", i + 1) + (row.dim ? s.muted : s.text).Render(row.label);
    if (!row.desc.empty()) text += s.muted.Render(" · " + row.desc);
    if (!row.badge.empty()) text += " · " + row.badge_style.Render(row.badge);
  }
  return text + "\n" + s.muted.Render("type a number and enter; esc or enter alone goes back");
}

std::string NumberPrompt(std::size_t rows, std::string_view number) {
  return fmt::format("choose 1-{}: {}", rows, number);
}

// Tabs would move the cursor by a terminal's own stops, which backspacing
// cannot count: they show as the spaces the input takes them for.
std::string Untabbed(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\t') {
      out += "    ";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : std::string(sep)) + part;
  return out;
}

}  // namespace

std::string YouLabel(const ui::Styles& s) { return s.primary.Render("you:") + " "; }

std::string AnswerLabel(const ui::Styles& s) { return s.secondary.Render("dovrel:"); }

std::string AnswerHeader(const Display& display, std::string_view model_name) {
  return display.plain ? AnswerLabel(display.s) : display.s.secondary.Render("◆ " + std::string(model_name));
}

std::string StatusLine(const Model& m) {
  const ui::Styles& s = m.display.s;
  std::vector<std::string> parts = {
      "model " + s.primary.Render(style::Sanitize(m.chat.model_name, false)),
      "plan " + s.accent.Bold().Render(style::Upper(style::Sanitize(m.opt.me.plan.name, false))),
      "credits " + ui::CreditsBar(m.account.usage.credits_used, m.account.usage.credits_total, 10, s),
  };
  if (m.account.session_tokens > 0) parts.push_back(s.muted.Render(ui::Compact(m.account.session_tokens) + " tokens"));
  // The context share needs a known window for the model and at least one message in the history;
  // otherwise the part is left out.
  if (const auto window = Accounting::Window(m.opt.models, m.chat); window && !m.chat.history.empty()) {
    parts.push_back(fmt::format("context {}%", ContextPercent(m.account.Tokens(m.chat, m.opt.cwd, ""), *window)));
  }
  parts.push_back(s.subtle.Render(style::Sanitize(ui::ShortPath(m.opt.cwd, 40), false)));
  return s.muted.Render("status: ") + Join(parts, s.subtle.Render(" · "));
}

runtime::Cmd CmdStatus(Model& m, std::string_view /*arg*/) { return runtime::Println(StatusLine(m)); }

// Has to run before the message is handled, since After can only see a change against these
// values.
Plain::Before Plain::Snapshot(const Model& m, const runtime::Msg& msg) const {
  const auto* key = std::any_cast<runtime::KeyMsg>(&msg);
  return {.line = View(m),
          .enter = key != nullptr && key->key == "enter",
          .streaming = m.turn.streaming,
          .sending = m.turn.attaching || m.turn.streaming,
          .accepted = m.typing.history.entries.size(),
          .retry_until = m.turn.retry_until};
}

runtime::Cmd Plain::After(Model& m, const Before& before, runtime::Cmd cmd) {
  std::vector<runtime::Cmd> out;
  // A request goes out once its files are read: from the enter on, its echo
  // repeats the line.
  const bool sent = !before.sending && (m.turn.attaching || m.turn.streaming) &&
                    m.typing.history.entries.size() > before.accepted &&
                    !m.typing.history.entries.back().starts_with('/');
  // The typed line is printed only if enter changed the view; an enter that did nothing leaves the
  // line where it is. A line that went out as a request is skipped, but a slash command is printed
  // even when it starts one.
  if (before.enter && !before.line.empty() && !sent && View(m) != before.line) {
    out.push_back(runtime::Println(before.line));
  }
  out.push_back(std::move(cmd));
  // Taking the lines out while printing them, as with the notice below, keeps the next message
  // from printing them again.
  for (std::string& line : std::exchange(pending, {})) out.push_back(runtime::Println(std::move(line)));
  if (!m.notice.empty()) out.push_back(runtime::Println(std::exchange(m.notice, {})));
  if (const std::optional<Menu> list = OpenList(m)) {
    // After runs for each message, so the list is printed only when its key differs from the last
    // one. Digits typed for the list before it are dropped, as they would pick a row of the new
    // one.
    if (std::string key = ListKey(*list); key != listed) {
      listed = std::move(key);
      number.clear();
      if (list->items.empty()) {
        out.push_back(runtime::Println(m.display.s.muted.Render("no conversation matches")));
      } else {
        out.push_back(runtime::Println(NumberedList(*list, m.display.s)));
      }
    }
  } else {
    // Forgetting the key once no list is open lets the same list be printed again when it is
    // reopened.
    listed.clear();
  }
  if (!before.streaming && m.turn.streaming) {
    out.push_back(runtime::Println(m.display.s.muted.Render("waiting for the answer")));
  }
  // Comparing with the earlier deadline prints the wait once for each new one, not on every
  // message while it lasts.
  if (m.turn.retry_until != before.retry_until && m.turn.Waiting(m.display.now)) {
    out.push_back(runtime::Println(m.display.s.warning.Render(
        fmt::format("rate limited: wait {}s, then enter sends it again", m.turn.SecondsLeft(m.display.now)))));
  }
  return runtime::Batch(std::move(out));
}

// The first state that applies decides the line: an open list, conversations being read, a
// question, a history search, a running answer, and last the input itself.
std::string Plain::View(const Model& m) const {
  if (const std::optional<Menu> list = OpenList(m)) return NumberPrompt(list->items.size(), number);
  if (m.sessions.IsOpen()) return {};                              // reading the conversations
  if (m.proposals.asking != Proposals::Question::None) return {};  // the question is the notice
  if (m.typing.search) {
    // A negative match means nothing was found. Of a match with several lines only the first is
    // shown, because the view is a single line.
    const int at = m.typing.search->match;
    std::string found = "no match";
    if (at >= 0) {
      const std::string& entry = m.typing.history.entries[static_cast<std::size_t>(at)];
      found = entry.substr(0, entry.find('\n'));
    }
    return "search: " + style::Sanitize(m.typing.search->query, false) + " -> " + style::Sanitize(found, false);
  }
  if (m.turn.streaming && !m.typing.ahead.enabled) return {};
  return YouLabel(m.display.s) + m.display.s.text.Render(Untabbed(m.input.Value()));
}

// `cursor` is written only when a valid row is chosen; in the other cases the caller's value
// stays.
std::optional<runtime::KeyMsg> Plain::NumberKey(const runtime::KeyMsg& key, std::size_t rows, std::size_t& cursor) {
  const std::string& k = key.key;
  if (k == "esc" || k == "ctrl+c") {
    number.clear();
    return runtime::KeyMsg{.key = "esc", .text = "", .alt = false};
  }
  if (k == "backspace") {
    if (!number.empty()) number.pop_back();
    return std::nullopt;
  }
  if (k == "enter") {
    if (number.empty()) return runtime::KeyMsg{.key = "esc", .text = "", .alt = false};
    std::size_t chosen = 0;
    std::from_chars(number.data(), number.data() + number.size(), chosen);
    // Cleared before the range check, so typing starts over after a refused number. With 14 rows,
    // "3" sets the cursor to 2, while "15" and "0" leave a line in `pending` and keep the list
    // open.
    number.clear();
    if (chosen < 1 || chosen > rows) {
      pending.push_back(fmt::format("no row {}: choose 1 to {}", chosen, rows));
      return std::nullopt;
    }
    cursor = chosen - 1;
    return runtime::KeyMsg{.key = "enter", .text = "", .alt = false};
  }
  // Only a single ASCII digit is added; other keys, and digits past the limit, are swallowed
  // without effect.
  if (key.text.size() == 1 && key.text[0] >= '0' && key.text[0] <= '9' && number.size() < kMaxNumberDigits) {
    number += key.text;
  }
  return std::nullopt;
}

}  // namespace dovrel::repl
