// Small text helpers shared by the chat screen's command, menu, palette and
// card code.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel::repl {

/// `text` without any of `chars` at both ends.
std::string_view TrimAny(std::string_view text, std::string_view chars);
/// `text` without white space at both ends.
std::string_view TrimSpace(std::string_view text);
/// `text` without trailing line breaks.
std::string TrimBreaks(std::string text);
/// `text` followed by spaces up to `cells` display cells (none when wider).
std::string PadCells(std::string_view text, int cells);
/// `piece` `times` times.
std::string RepeatText(std::string_view piece, int times);

/// The wall-clock fields of `t` in the local time zone; nullopt when the
/// system cannot convert it.
std::optional<std::tm> LocalClock(std::chrono::sys_seconds t);

/// A path from UTF-8 text, and back: paths travel through the program as
/// UTF-8, whatever the platform's own path encoding is.
std::filesystem::path Utf8Path(std::string_view text);
std::string PathText(const std::filesystem::path& path);

}  // namespace dovrel::repl
