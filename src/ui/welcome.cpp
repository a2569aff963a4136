/*
 * Composes the welcome screen as one string: a header and five labelled rows inside a card, with a
 * question and key hints beneath. The terminal's width is turned once into a limit for long
 * values, which the operator, model and folder rows share. The account rows depend on whether a
 * handle is present and whether the service is online.
 */
#include "ui/welcome.hpp"

#include <algorithm>
#include <vector>

#include "style/style.hpp"
#include "ui/color.hpp"

namespace dovrel::ui {
namespace {

// Service and file-system texts shown on one line: no control character of
// theirs reaches the terminal.
std::string Clean(std::string_view text) { return style::Sanitize(text, false); }

std::string Header(const Styles& s, const Welcome& w) {
  const Theme& t = s.theme;
  return s.primary.Render(s.icons.brand) + " " +
         style::Style().Bold().Render(Gradient("D O V R E L", t.grad_start, t.grad_end, 0)) + "   " +
         s.subtle.Render("v" + w.version);
}

struct AccountValues {
  std::string op, plan, credits;
};

// The card's border and padding (8 columns), an icon, a space and the label.
constexpr int kRowChrome = 8 + 2 + 1 + 10;
constexpr int kFolderCells = 42;
// Floor for narrow terminals: 40 columns leave 40 - 1 - 21 = 18 cells, but 30 columns would leave
// 8, which is raised to 12.
constexpr int kLeastValueCells = 12;

// The cells a row's value may take; 0: no limit.
int ValueCells(const Welcome& w) { return w.width > 0 ? std::max(w.width - 1 - kRowChrome, kLeastValueCells) : 0; }

// `text` cleaned and, with a limit, cut to it.
std::string Fit(std::string_view text, int cells) {
  // Cleaned before the cut, so the limit is applied to the text that is really shown.
  std::string clean = Clean(text);
  return cells > 0 ? style::Shorten(clean, cells) : clean;
}

AccountValues Account(const Styles& s, const Welcome& w, int cells) {
  AccountValues v;
  if (!w.handle.empty()) {
    v.op = s.text.Render(Fit("@" + w.handle, cells));
    v.plan = s.accent.Bold().Render(style::Upper(Clean(w.plan)));
    v.credits = CreditsBar(w.credits_used, w.credits_total, 20, s);
  } else {
    v.op = s.warning.Render("guest");
    v.plan = s.muted.Render("—");
    v.credits = s.muted.Render("sign in to sync usage");
  }
  // Comes after both branches: being offline replaces the gauge as well as the sign-in hint, while
  // operator and plan stay as they were set.
  if (!w.online) v.credits = s.muted.Render("offline");
  return v;
}

std::string Hints(const Styles& s) {
  const std::string& dot = s.icons.dot;
  return s.primary.Render("/") + s.muted.Render(" commands  " + dot + "  ") + s.primary.Render("@") +
         s.muted.Render(" files  " + dot + "  ") + s.primary.Render("F3") + s.muted.Render(" models  " + dot + "  ") +
         s.primary.Render("/menu");
}

}  // namespace

std::string WelcomeCard(const Styles& s, const Welcome& w) {
  // Pads every label to one column so the values line up. The 10 is also the last term of
  // kRowChrome, so change both together.
  const style::Style label = s.muted.Width(10);
  const auto row = [&](const std::string& icon, std::string_view name, const std::string& value) {
    return s.secondary.Render(icon) + " " + label.Render(name) + value;
  };
  const int cells = ValueCells(w);
  const AccountValues account = Account(s, w, cells);
  // An unknown width arrives as 0 and must not be taken as a limit of no cells; the folder then
  // keeps its own cap.
  const int folder_cells = cells > 0 ? std::min(cells, kFolderCells) : kFolderCells;
  std::vector<std::string> body = {
      Header(s, w),
      "",
      row(s.icons.user, "operator", account.op),
      row(s.icons.model, "model", s.primary.Render(Fit(w.model, cells))),
      row(s.icons.plan, "plan", account.plan),
      row(s.icons.credits, "credits", account.credits),
      row(s.icons.folder, "cwd", s.text.Render(Clean(ShortPath(w.cwd, folder_cells)))),
  };
  if (w.handle.empty()) {
    body.emplace_back();
    body.push_back(s.muted.Render("run ") + s.primary.Render("dovrel login") +
                   s.muted.Render(" to connect your account"));
  }
  const std::string card = s.card.Render(style::JoinVertical(style::Position::Start, body));
  return style::JoinVertical(style::Position::Center,
                             {card, "", s.bold.Render("What are we building today?"), Hints(s)});
}

}  // namespace dovrel::ui
