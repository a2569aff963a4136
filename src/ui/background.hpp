// Which background answers are drawn for. The `background` setting picks it
// ("dark", "light"), or "auto" asks the terminal (OSC 11), then looks at
// $COLORFGBG, and keeps the dark palette when neither tells.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/answer_palette.hpp"

namespace dovrel::ui {

/// The background for `setting`: "dark" and "light" as they say; otherwise
/// the colour `ask_terminal` gives (light when its luminance is over one
/// half), else $COLORFGBG's background index (7 or 15 mean light), else dark.
Background ChooseBackground(std::string_view setting, const std::function<std::optional<std::string>()>& ask_terminal,
                            const std::optional<std::string>& colorfgbg);

/// `ChooseBackground` against the real terminal (asked only when standard
/// input and output are both terminals) and environment.
Background DetectBackground(std::string_view setting);

}  // namespace dovrel::ui
