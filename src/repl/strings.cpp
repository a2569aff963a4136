/*
 * Cuts, pads and repeats text, and converts times and paths, with no state kept between calls. The
 * trimming functions that return a view point into the caller's text, so that text must outlive
 * the result.
 */
#include "repl/strings.hpp"

#include <fmt/chrono.h>

#include "style/style.hpp"

namespace dovrel::repl {

std::string_view TrimAny(std::string_view text, std::string_view chars) {
  const auto first = text.find_first_not_of(chars);
  // Text that is empty or made only of `chars` stops here: with npos as its start, the substr
  // below would throw.
  if (first == std::string_view::npos) return {};
  // For "  ab " first is 2 and the last kept index 3, so the count is 3 - 2 + 1 = 2.
  return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

std::string_view TrimSpace(std::string_view text) { return TrimAny(text, " \t\r\n\v\f"); }

std::string TrimBreaks(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string PadCells(std::string_view text, int cells) {
  const int width = style::StringWidth(text);
  std::string out(text);
  // The check keeps the difference positive: a negative one cast to size_t would ask for an
  // enormous run of spaces.
  if (width < cells) out.append(static_cast<size_t>(cells - width), ' ');
  return out;
}

std::string RepeatText(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::optional<std::tm> LocalClock(std::chrono::sys_seconds t) {
  try {
    return fmt::localtime(std::chrono::system_clock::to_time_t(t));
  } catch (const fmt::format_error&) {  // a time the C library cannot place
    return std::nullopt;
  }
}

std::filesystem::path Utf8Path(std::string_view text) {
  // The char8_t view tells the path that the bytes are UTF-8; plain char would be read in the
  // platform's own encoding.
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace dovrel::repl
