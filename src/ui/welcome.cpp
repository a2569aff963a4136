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
  const Theme& t = s.Theme;
  return s.Primary.Render(s.Icons.Brand) + " " +
         style::Style().Bold().Render(Gradient("D O V R E L", t.GradStart, t.GradEnd, 0)) + "   " +
         s.Subtle.Render("v" + w.Version);
}

struct AccountValues {
  std::string op, plan, credits;
};

// The card's border and padding (8 columns), an icon, a space and the label.
constexpr int kRowChrome = 8 + 2 + 1 + 10;
constexpr int kFolderCells = 42;
constexpr int kLeastValueCells = 12;

// The cells a row's value may take; 0: no limit.
int ValueCells(const Welcome& w) { return w.Width > 0 ? std::max(w.Width - 1 - kRowChrome, kLeastValueCells) : 0; }

// `text` cleaned and, with a limit, cut to it.
std::string Fit(std::string_view text, int cells) {
  std::string clean = Clean(text);
  return cells > 0 ? style::Shorten(clean, cells) : clean;
}

AccountValues Account(const Styles& s, const Welcome& w, int cells) {
  AccountValues v;
  if (!w.Handle.empty()) {
    v.op = s.Text.Render(Fit("@" + w.Handle, cells));
    v.plan = s.Accent.Bold().Render(style::Upper(Clean(w.Plan)));
    v.credits = CreditsBar(w.CreditsUsed, w.CreditsTotal, 20, s);
  } else {
    v.op = s.Warning.Render("guest");
    v.plan = s.Muted.Render("—");
    v.credits = s.Muted.Render("sign in to sync usage");
  }
  if (!w.Online) v.credits = s.Muted.Render("offline");
  return v;
}

std::string Hints(const Styles& s) {
  const std::string& dot = s.Icons.Dot;
  return s.Primary.Render("/") + s.Muted.Render(" commands  " + dot + "  ") +
         s.Primary.Render("@") + s.Muted.Render(" files  " + dot + "  ") +
         s.Primary.Render("F3") + s.Muted.Render(" models  " + dot + "  ") +
         s.Primary.Render("/menu");
}

}  // namespace

std::string WelcomeCard(const Styles& s, const Welcome& w) {
  const style::Style label = s.Muted.Width(10);
  const auto row = [&](const std::string& icon, std::string_view name, const std::string& value) {
    return s.Secondary.Render(icon) + " " + label.Render(name) + value;
  };
  const int cells = ValueCells(w);
  const AccountValues account = Account(s, w, cells);
  const int folder_cells = cells > 0 ? std::min(cells, kFolderCells) : kFolderCells;
  std::vector<std::string> body = {
      Header(s, w),
      "",
      row(s.Icons.User, "operator", account.op),
      row(s.Icons.Model, "model", s.Primary.Render(Fit(w.Model, cells))),
      row(s.Icons.Plan, "plan", account.plan),
      row(s.Icons.Credits, "credits", account.credits),
      row(s.Icons.Folder, "cwd", s.Text.Render(Clean(ShortPath(w.Cwd, folder_cells)))),
  };
  // Offline (unreachable, or a certificate not trusted) the account could
  // not be asked for: signing in again would not help a signed-in user.
  if (w.Handle.empty() && w.Online) {
    body.emplace_back();
    body.push_back(s.Muted.Render("run ") + s.Primary.Render("dovrel login") +
                   s.Muted.Render(" to connect your account"));
  }
  const std::string card = s.Card.Render(style::JoinVertical(style::Position::Start, body));
  return style::JoinVertical(style::Position::Center,
                             {card, "", s.Bold.Render("What are we building today?"), Hints(s)});
}

}  // namespace dovrel::ui
