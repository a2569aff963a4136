// Writing one setting back into the user file without disturbing the rest:
// the file is edited as text, not re-serialised, so comments and layout
// survive.
#include <fmt/format.h>

#include <regex>

#include "config/internal.hpp"
#include "core/quote.hpp"
#include "platform/files.hpp"

namespace dovrel::config {

namespace {

std::string EscapeRegex(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("^$\\.*+?()[]{}|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The text with the first "key = …" line replaced by `line`, or with `line`
// added at the top when no line starts with the key. A top-level key must
// precede the first table header, so the top is the one safe place.
std::string ReplaceSetting(const std::string& text, std::string_view key, const std::string& line) {
  // Blanks are spaces and tabs only, so the match never runs onto another line.
  std::regex pattern("^" + EscapeRegex(key) + "[ \\t]*=.*$",
                     std::regex::ECMAScript | std::regex::multiline);
  std::smatch found;
  if (!std::regex_search(text, found, pattern)) return line + "\n" + text;
  auto at = static_cast<size_t>(found.position(0));
  return text.substr(0, at) + line + text.substr(at + static_cast<size_t>(found.length(0)));
}

}  // namespace

Result<> SaveUserSetting(std::string_view key, std::string_view value) {
  auto path = UserPath();
  if (!path) return Fail(path.error());
  if (auto r = ensureFile(*path); !r) return r;
  auto text = platform::ReadFile(*path);
  if (!text) return Fail(text.error());
  std::string updated = ReplaceSetting(*text, key, fmt::format("{} = {}", key, value));
  return platform::WriteFileAtomic(*path, updated, 0600);
}

Result<> SaveUserModel(std::string_view model) {
  if (!matchesModelPattern(model)) return Fail(fmt::format("invalid model {}", Quote(model)));
  return SaveUserSetting("model", Quote(model));
}

}  // namespace dovrel::config
