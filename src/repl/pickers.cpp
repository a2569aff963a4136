// The main menu, the model picker with model switching, and the theme
// picker with its live restyle.
#include "repl/pickers.hpp"

#include <fmt/format.h>

#include "config/config.hpp"
#include "core/quote.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"
#include "ui/chrome.hpp"
#include "ui/color.hpp"
#include "ui/theme.hpp"

namespace dovrel::repl {
namespace {

constexpr std::string_view kSwatch = "████████████";

struct MainRow {
  std::string_view label, desc, line;
};

// "Models" and "Theme" get their descriptions when the menu opens.
constexpr MainRow kMainMenu[] = {
    {"Models", "", "/model"},
    {"New chat", "start a fresh conversation", "/new"},
    {"Sessions", "resume a saved conversation", "/sessions"},
    {"Usage & plan", "credits left this month", "/usage"},
    {"Upgrade", "see the plans on the website", "/upgrade"},
    {"Compact chat", "summarize to save credits", "/compact"},
    {"Export chat", "save as Markdown in this folder", "/export"},
    {"Copy answer", "last answer to the clipboard", "/copy"},
    {"Theme", "", "/theme"},
    {"Startup animation", "turn the intro on or off", "/intro toggle"},
    {"Account", "who is logged in", "/whoami"},
    {"Sign out", "remove this terminal's session", "/logout"},
    {"Help", "all commands and shortcuts", "/help"},
    {"Exit", "quit Dovrel", "/exit"},
};

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

/// One catalogue entry as a picker row. Texts from the service are shown
/// as text only.
MenuItem ModelRow(const api::Model& m, const ui::Styles& s, bool active) {
  MenuItem row;
  row.Label = style::Sanitize(m.Alias, false);
  row.Value = m.Alias;
  row.Desc = style::Sanitize(fmt::format("{} · {}x · {} ctx", m.Description, m.CostMultiplier, CtxLabel(m.ContextWindow)),
                             false);
  if (active) {
    row.Badge = "● active";
    row.BadgeStyle = s.Success;
  } else if (!m.Allowed) {
    row.Badge = style::Sanitize(style::Upper(m.MinPlan), false);
    row.BadgeStyle = s.Accent;
    row.Dim = true;
  } else if (!m.Available) {
    row.Badge = "soon";
    row.BadgeStyle = s.Subtle;
    row.Dim = true;
  }
  return row;
}

}  // namespace

std::string CtxLabel(std::int64_t tokens) {
  if (tokens < 1'000'000) return fmt::format("{}k", tokens / 1000);
  const std::int64_t tenths = tokens / 100'000;
  if (tenths % 10 == 0) return fmt::format("{}M", tenths / 10);
  return fmt::format("{}.{}M", tenths / 10, tenths % 10);
}

runtime::Cmd Model::CmdMenu(std::string_view /*arg*/) {
  repl::Menu m{.title = "Dovrel · main menu", .items = {}, .cursor = 0, .pick = [](Model& self, const MenuItem& row) {
                 return self.Command(row.Value);
               }};
  for (const MainRow& r : kMainMenu) {
    MenuItem row;
    row.Label = r.label;
    row.Desc = r.desc;
    row.Value = r.line;
    if (r.label == "Models") row.Desc = fmt::format("choose from {} AI models", opt.Models.size());
    if (r.label == "Theme") row.Desc = "colors: " + JoinNames(ui::ThemeNames());
    m.items.push_back(std::move(row));
  }
  OpenMenu(std::move(m));
  return {};
}

runtime::Cmd Model::CmdModel(std::string_view arg) {
  if (!arg.empty()) {
    SwitchModel(arg);
    return {};
  }
  if (opt.Models.empty()) {
    pick_after_fetch = true;
    return FetchModels();
  }
  repl::Menu m{.title = "Choose a model", .items = {}, .cursor = 0, .pick = [](Model& self, const MenuItem& row) {
                 self.SwitchModel(row.Value);
                 return runtime::Cmd{};
               }};
  for (const api::Model& entry : opt.Models) {
    const bool active = entry.Alias == model_name;
    if (active) m.cursor = m.items.size();
    m.items.push_back(ModelRow(entry, s, active));
  }
  OpenMenu(std::move(m));
  return {};
}

void Model::SwitchModel(std::string_view alias) {
  const std::string shown = style::Sanitize(alias, false);
  const api::Model* found = nullptr;
  for (const api::Model& entry : opt.Models) {
    if (entry.Alias == alias) {
      found = &entry;
      break;
    }
  }
  if (found == nullptr) {
    notice = s.Warning.Render("unknown model " + shown) + s.Muted.Render(" · F3 to pick");
    return;
  }
  if (!found->Allowed) {
    notice = s.Warning.Render(shown + " needs the " + style::Sanitize(style::Upper(found->MinPlan), false) + " plan") +
             s.Muted.Render(" · /upgrade");
    return;
  }
  if (!found->Available) {
    notice = s.Warning.Render(shown + " is coming soon");
    return;
  }
  model_name = found->Alias;
  notice = s.Success.Render("✓ switched to " + shown);
  if (auto saved = config::SaveUserModel(model_name); !saved) {
    notice += s.Muted.Render(" (not saved: " + style::Sanitize(saved.error().Message(), false) + ")");
  }
}

runtime::Cmd Model::CmdTheme(std::string_view /*arg*/) {
  repl::Menu m{.title = "Theme", .items = {}, .cursor = 0, .pick = [](Model& self, const MenuItem& row) {
                 auto [theme, found] = ui::ThemeByName(row.Value);
                 if (!found) return runtime::Cmd{};
                 self.SetStyles(ui::ChromeStyles(self.opt.NerdFont, theme));
                 (void)config::SaveUserSetting("theme", Quote(theme.Name));  // the new look holds either way
                 self.notice = self.s.Success.Render("✓ theme " + theme.Name);
                 return runtime::Cmd{};
               }};
  for (const std::string& name : ui::ThemeNames()) {
    const ui::Theme theme = ui::ThemeByName(name).first;
    MenuItem row;
    row.Label = name;
    row.Desc = ui::Gradient(kSwatch, theme.GradStart, theme.GradEnd, 12);
    row.Value = name;
    if (name == s.Theme.Name) {
      row.Badge = "● active";
      row.BadgeStyle = s.Success;
    }
    m.items.push_back(std::move(row));
  }
  OpenMenu(std::move(m));
  return {};
}

}  // namespace dovrel::repl
