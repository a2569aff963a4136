// Colour parsing and palette lowering shared by the styling layer's sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "style/style.hpp"

namespace dovrel::style::detail {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

/// "#RRGGBB" (either case) → channels; anything else → nullopt.
std::optional<Rgb> ParseColor(std::string_view hex);
/// Nearest entry of the xterm 256-colour palette (cube or grey ramp), 16..255.
int To256(const Rgb& c);
/// Nearest of the 16 basic colours, 0..15.
int To16(const Rgb& c);
/// Appends the SGR parameters selecting `hex` as foreground ("38;2;r;g;b",
/// "38;5;n" or "3x"/"9x"); false (nothing appended) for NoColor or a bad colour.
bool AppendForegroundParams(std::string& out, std::string_view hex, Profile profile);

}  // namespace dovrel::style::detail
