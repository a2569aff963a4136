// The main menu, the model picker and the theme picker: the menus as the
// screen opens them; what a choice does is the screen's (keys.cpp).
#include "repl/pickers.hpp"

#include <fmt/format.h>

#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"
#include "ui/color.hpp"
#include "ui/theme.hpp"

namespace dovrel::repl {
namespace {

// The text ThemePicker paints in each theme's gradient, so that every row shows a sample of equal
// width.
constexpr std::string_view kSwatch = "████████████";

// One fixed row of the main menu; `line` becomes the row's value, the command line its choice
// stands for.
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

// The separator goes before every name but the first, so an empty list gives an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

/// One catalogue entry as a picker row. Texts from the service are shown
/// as text only.
MenuItem ModelRow(const api::Model& m, const ui::Styles& s, bool active) {
  MenuItem row;
  row.label = style::Sanitize(m.alias, false);
  // The value keeps the alias exactly as the service sent it, while the label is its sanitized
  // form: a choice must name the model by its real alias.
  row.value = m.alias;
  row.desc = style::Sanitize(
      fmt::format("{} · {}x · {} ctx", m.description, m.cost_multiplier, CtxLabel(m.context_window)), false);
  // The first case that fits wins. The active model shows as active and undimmed even if the plan
  // does not allow it, and a model that is neither allowed nor available shows the plan it needs,
  // not "soon".
  if (active) {
    row.badge = "● active";
    row.badge_style = s.success;
  } else if (!m.allowed) {
    row.badge = style::Sanitize(style::Upper(m.min_plan), false);
    row.badge_style = s.accent;
    row.dim = true;
  } else if (!m.available) {
    row.badge = "soon";
    row.badge_style = s.subtle;
    row.dim = true;
  }
  return row;
}

}  // namespace

// Integer division does the rounding down: 999'999 gives "999k", 1'540'000 has 15 tenths and gives
// "1.5M", 2'000'000 has 20 and gives "2M" without a decimal.
std::string CtxLabel(std::int64_t tokens) {
  if (tokens < 1'000'000) return fmt::format("{}k", tokens / 1000);
  const std::int64_t tenths = tokens / 100'000;
  if (tenths % 10 == 0) return fmt::format("{}M", tenths / 10);
  return fmt::format("{}.{}M", tenths / 10, tenths % 10);
}

Menu MainMenu(std::size_t models) {
  Menu menu{.title = "Dovrel · main menu", .items = {}, .cursor = 0, .purpose = PickCommand{}};
  for (const MainRow& r : kMainMenu) {
    MenuItem row;
    row.label = r.label;
    row.desc = r.desc;
    row.value = r.line;
    // These two rows are found by their label, so a label changed in kMainMenu must change here
    // too, or its description stays empty.
    if (r.label == "Models") row.desc = fmt::format("choose from {} AI models", models);
    if (r.label == "Theme") row.desc = "colors: " + JoinNames(ui::ThemeNames());
    menu.items.push_back(std::move(row));
  }
  return menu;
}

Menu ModelPicker(const std::vector<api::Model>& models, std::string_view active, const ui::Styles& s) {
  Menu menu{.title = "Choose a model", .items = {}, .cursor = 0, .purpose = PickModel{}};
  for (const api::Model& entry : models) {
    const bool is_active = entry.alias == active;
    // Taken before the row is added, the size is the index that row will get. With no active model
    // in the catalogue the cursor stays on the first row.
    if (is_active) menu.cursor = menu.items.size();
    menu.items.push_back(ModelRow(entry, s, is_active));
  }
  return menu;
}

Menu ThemePicker(const ui::Styles& s) {
  Menu menu{.title = "Theme", .items = {}, .cursor = 0, .purpose = PickTheme{}};
  for (const std::string& name : ui::ThemeNames()) {
    const ui::Theme theme = ui::ThemeByName(name).first;
    MenuItem row;
    row.label = name;
    row.desc = ui::Gradient(kSwatch, theme.grad_start, theme.grad_end, 12);
    row.value = name;
    if (name == s.theme.name) {
      row.badge = "● active";
      row.badge_style = s.success;
    }
    menu.items.push_back(std::move(row));
  }
  return menu;
}

// The command runs after this call has returned, so it holds its own copies of the fetch function
// and the parent context. It gives the fetch ten seconds and reports either the error or the list
// as a message.
runtime::Cmd FetchModels(const Services& services, const Context& parent) {
  return [models = services.models, parent]() -> runtime::Msg {
    CancelScope scope(parent, std::chrono::seconds(10));
    auto list = models(scope.Context());
    if (!list) return list.error();
    return ModelsMsg{std::move(*list)};
  };
}

runtime::Cmd CmdMenu(Model& m, std::string_view /*arg*/) {
  m.OpenMenu(MainMenu(m.opt.models.size()));
  return {};
}

runtime::Cmd CmdModel(Model& m, std::string_view arg) {
  // A name given with the command switches at once, without opening the picker.
  if (!arg.empty()) return m.SwitchModel(arg);
  if (m.opt.models.empty()) {
    // With no catalogue there is nothing to list yet: the flag records that a picker was asked
    // for, and the list arrives later as a ModelsMsg.
    m.menus.pick_model_after_fetch = true;
    return FetchModels(m.opt.services, m.ctx);
  }
  m.OpenMenu(ModelPicker(m.opt.models, m.chat.model_name, m.display.s));
  return {};
}

runtime::Cmd CmdTheme(Model& m, std::string_view /*arg*/) {
  m.OpenMenu(ThemePicker(m.display.s));
  return {};
}

}  // namespace dovrel::repl
