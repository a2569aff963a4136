// CreditsBar, Compact and ShortPath: the formatters the status bar, the
// cards and the welcome card share.

#include <fmt/format.h>

#include <filesystem>

#include "platform/home.hpp"
#include "style/utf8.hpp"
#include "ui/color.hpp"
#include "ui/welcome.hpp"

namespace dovrel::ui {
namespace {

namespace fs = std::filesystem;

// Paths travel as UTF-8; std::filesystem on Windows would otherwise use the
// ANSI code page for narrow strings.
fs::path FromUtf8(std::string_view s) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string ToUtf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// "~" plus the part below `home`, or nullopt when `path` is not inside it.
std::optional<std::string> HomeRelative(std::string_view path, std::string_view home) {
  const fs::path p = FromUtf8(path);
  const fs::path h = FromUtf8(home);
  // Both must be absolute, or there is no common root to compare from.
  if (!p.is_absolute() || !h.is_absolute()) return std::nullopt;
  // Purely textual: the disk isn't read, links aren't resolved and the path needn't exist.
  fs::path rel = p.lexically_normal().lexically_relative(h.lexically_normal());
  // With home "/home/u", "/home/u/a" gives "a" and "/home/u2" gives "../u2", which is rejected.
  // Whole components are compared, so a folder named "..a" still counts as inside.
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;  // elsewhere, or another drive
  std::string tail = ToUtf8(rel.make_preferred());
  while (!tail.empty() && (tail.back() == '/' || tail.back() == fs::path::preferred_separator)) {
    tail.pop_back();
  }
  if (tail.empty() || tail == ".") return "~";
  return "~" + std::string(1, static_cast<char>(fs::path::preferred_separator)) + tail;
}

// "%.1f" of `value` without a trailing ".0".
std::string Tenths(double value) {
  // 12.04 becomes "12.0" and then "12"; 1.23 stays "1.2".
  std::string s = fmt::format("{:.1f}", value);
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

std::string Repeat(const std::string& glyph, int n) {
  std::string out;
  out.reserve(glyph.size() * static_cast<size_t>(std::max(n, 0)));
  for (int k = 0; k < n; ++k) out += glyph;
  return out;
}

}  // namespace

std::string CreditsBar(std::int64_t used, std::int64_t total, int width, const Styles& s) {
  // Also keeps the division below from seeing a zero total.
  if (total <= 0) return s.muted.Render("—");
  if (s.icons.bar_full.empty()) return s.muted.Render(Compact(used) + " / " + Compact(total));  // plain styles
  width = std::max(width, 0);
  // Clamped, so overspending fills the bar exactly and the count of empty cells can't go negative.
  const double f = Clamp01(static_cast<double>(used) / static_cast<double>(total));
  // Rounds to the nearest cell, while the colour follows the exact fraction: at width 10, 96 of
  // 100 fills all ten cells but is still a warning, not an error.
  const int filled = static_cast<int>(width * f + 0.5);
  const style::Style& bar = f >= 1 ? s.error : f >= 0.8 ? s.warning : s.success;
  return bar.Render(Repeat(s.icons.bar_full, filled)) + s.subtle.Render(Repeat(s.icons.bar_empty, width - filled)) +
         " " + s.muted.Render(Compact(used) + " / " + Compact(total));
}

std::string Compact(std::int64_t n) {
  if (n >= 1'000'000) return Tenths(static_cast<double>(n) / 1e6) + "M";
  // Negative numbers also end here and are printed whole.
  if (n < 1'000) return fmt::format("{}", n);
  return Tenths(static_cast<double>(n) / 1e3) + "k";
}

std::string ShortPath(std::string_view path, int max, std::optional<std::string_view> home) {
  std::string shown(path);
  if (home && !home->empty()) {
    if (std::optional<std::string> rel = HomeRelative(path, *home)) shown = std::move(*rel);
  }
  const std::vector<style::CodePoint> chars = style::CodePoints(shown);
  // Leaves room for at least the ellipsis.
  max = std::max(max, 1);
  // The limit counts code points, not bytes, so a multi-byte character is neither overcounted nor
  // cut in half.
  if (static_cast<int>(chars.size()) <= max) return shown;
  // One place goes to the ellipsis: with `max` 8, a longer path keeps its last 7 characters.
  const auto keep = static_cast<size_t>(max - 1);
  if (keep == 0) return "…";
  const std::string_view tail = chars[chars.size() - keep].bytes;
  // `tail` points into `shown`, so the pointer difference is the byte offset of the first kept
  // character. `shown` must not change after it was split.
  return "…" + shown.substr(static_cast<size_t>(tail.data() - shown.data()));
}

std::string ShortPath(std::string_view path, int max) {
  const Result<std::string> home = platform::HomeDir();
  // Without a home directory the path is still shortened, just not rewritten with "~".
  if (!home) return ShortPath(path, max, std::nullopt);
  return ShortPath(path, max, std::string_view(*home));
}

}  // namespace dovrel::ui
