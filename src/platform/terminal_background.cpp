/*
 * Turns a terminal's raw reply into a hex colour without any I/O. ParseBackgroundAnswer finds the
 * first introducer, then Channel consumes one number at a time from the same view. Any mismatch
 * yields nullopt, and later introducers are not tried.
 */
#include "platform/terminal_background.hpp"

#include <array>
#include <cstdio>

#include "core/hex.hpp"

namespace dovrel::platform {
namespace {

// One channel of 1 to 4 hex digits scaled to 0..255; consumes it from `text`.
std::optional<int> Channel(std::string_view& text) {
  std::size_t digits = 0;
  unsigned value = 0;
  // Takes up to five digits so that an overlong channel is noticed and refused below.
  while (digits < text.size() && digits < 5 && HexDigitValue(text[digits]) >= 0) {
    value = value * 16 + static_cast<unsigned>(HexDigitValue(text[digits]));
    ++digits;
  }
  if (digits == 0 || digits > 4) return std::nullopt;
  const unsigned max = (1u << (4 * digits)) - 1;
  text.remove_prefix(digits);
  // Rounds to nearest against the maximum for this digit count: "f" gives 15 * 255 / 15 = 255, and
  // "8000" gives 128.
  return static_cast<int>((value * 255 + max / 2) / max);
}

}  // namespace

std::optional<std::string> ParseBackgroundAnswer(std::string_view answer) {
  constexpr std::string_view kIntro = "\x1b]11;rgb:";
  const std::size_t at = answer.find(kIntro);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = answer.substr(at + kIntro.size());
  std::array<int, 3> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const auto channel = Channel(rest);
    if (!channel) return std::nullopt;
    rgb[i] = *channel;
    if (i + 1 < rgb.size()) {
      if (rest.empty() || rest.front() != '/') return std::nullopt;
      rest.remove_prefix(1);
    }
  }
  // Without a terminator the last channel may be cut short, so no colour is returned.
  if (!rest.starts_with('\a') && !rest.starts_with("\x1b\\")) return std::nullopt;
  std::array<char, 8> hex{};
  std::snprintf(hex.data(), hex.size(), "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
  return std::string(hex.data());
}

}  // namespace dovrel::platform
