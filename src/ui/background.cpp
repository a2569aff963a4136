/*
 * Picks the light or dark palette by trying sources in turn and stopping at the first that
 * answers. ChooseBackground gets the terminal query as a callable, so an explicit setting costs no
 * round trip to the terminal. DetectBackground binds it to the real query and environment.
 */
#include "ui/background.hpp"

#include <charconv>

#include "platform/terminal_background.hpp"
#include "platform/terminal_info.hpp"
#include "ui/contrast.hpp"

namespace dovrel::ui {
namespace {

// "fg;bg" or "fg;default;bg": the last field is the background's colour index.
std::optional<Background> FromColorFgBg(std::string_view value) {
  const std::size_t semicolon = value.rfind(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  const std::string_view field = value.substr(semicolon + 1);
  int index = -1;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), index);
  // from_chars stops at the first non-digit, so the end check turns away "7x"; an empty or
  // "default" field fails outright. "0;default;15" leaves "15", which is light.
  if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
  return index == 7 || index == 15 ? Background::Light : Background::Dark;
}

}  // namespace

Background ChooseBackground(std::string_view setting, const std::function<std::optional<std::string>()>& ask_terminal,
                            const std::optional<std::string>& colorfgbg) {
  if (setting == "dark") return Background::Dark;
  if (setting == "light") return Background::Light;
  // Any answer settles it, and one that doesn't parse counts as black, so dark. Luminance isn't
  // linear: "#808080" gives about 0.22, also dark.
  if (const auto color = ask_terminal()) return Luminance(*color) > 0.5 ? Background::Light : Background::Dark;
  if (colorfgbg) {
    if (const auto from_env = FromColorFgBg(*colorfgbg)) return *from_env;
  }
  return Background::Dark;
}

Background DetectBackground(std::string_view setting) {
  const auto ask = [] { return platform::QueryBackgroundColor(0, 1, platform::kBackgroundQueryWait); };
  return ChooseBackground(setting, ask, platform::GetEnv("COLORFGBG"));
}

}  // namespace dovrel::ui
