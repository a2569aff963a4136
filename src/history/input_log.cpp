/*
 * Stores entered texts as one JSON string per line, oldest first. AppendInputLog reads the whole
 * log, lets KeptOut decide whether the entry belongs, adds it through WithEntry, which also trims
 * the list, and replaces the file atomically.
 */
#include "history/input_log.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/files.hpp"

namespace dovrel::history {

std::string InputLogPath(std::string_view user_dir) {
  return (std::filesystem::path(user_dir) / "input_history.jsonl").string();
}

std::vector<std::string> ParseInputLog(std::string_view file_text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < file_text.size()) {
    std::size_t end = file_text.find('\n', start);
    if (end == std::string_view::npos) end = file_text.size();
    // With exceptions off, a malformed line parses to a discarded value, which is no string. Such
    // lines are skipped, and vanish from the file at the next append.
    const nlohmann::json line = nlohmann::json::parse(file_text.substr(start, end - start), nullptr, false);
    if (line.is_string()) out.push_back(line.get<std::string>());
    start = end + 1;
  }
  return out;
}

std::string FormatInputLog(const std::vector<std::string>& entries) {
  const std::size_t first = entries.size() > kInputLogEntries ? entries.size() - kInputLogEntries : 0;
  std::string out;
  for (std::size_t i = first; i < entries.size(); ++i) {
    // Invalid UTF-8 becomes U+FFFD rather than failing the whole file.
    out += nlohmann::json(entries[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // JSON escapes newlines inside an entry, so a multi-line text still takes one line.
    out += '\n';
  }
  return out;
}

namespace {

// Only a repeat of the latest entry is refused: after "a", "b" another "a" is kept, but another
// "b" is not.
bool KeptOut(const std::vector<std::string>& entries, std::string_view entry) {
  return entry.empty() || entry.front() == ' ' || entry.front() == '\t' || entry.size() > kInputLogEntryBytes ||
         (!entries.empty() && entries.back() == entry);
}

}  // namespace

std::vector<std::string> WithEntry(std::vector<std::string> entries, std::string_view entry) {
  if (!KeptOut(entries, entry)) entries.emplace_back(entry);
  // Trims from the oldest end, even when the new entry was refused.
  if (entries.size() > kInputLogEntries) {
    entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(kInputLogEntries));
  }
  return entries;
}

Result<std::vector<std::string>> ReadInputLog(const std::string& path) {
  auto text = platform::ReadFile(path);
  if (!text) {
    // Other read errors are passed on, which stops AppendInputLog from replacing an unreadable log
    // with a single entry.
    if (text.error().Is(platform::ErrNotExist)) return std::vector<std::string>{};
    return Fail(text.error());
  }
  return ParseInputLog(*text);
}

Result<> AppendInputLog(const std::string& path, std::string_view entry) {
  auto entries = ReadInputLog(path);
  if (!entries) return Fail(entries.error());
  // A refused entry counts as success and leaves the file untouched.
  if (KeptOut(*entries, entry)) return {};
  const std::vector<std::string> after = WithEntry(std::move(*entries), entry);
  const std::string dir = std::filesystem::path(path).parent_path().string();
  if (auto made = platform::MakeDirs(dir, 0700); !made) return made;
  return platform::WriteFileAtomic(path, FormatInputLog(after), 0600);
}

}  // namespace dovrel::history
