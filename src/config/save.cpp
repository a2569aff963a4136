// Writing one setting back into the user file without disturbing the rest:
// the file is edited as text, not re-serialised, so comments and layout
// survive. Where the key is comes from the TOML parser itself, so an indented
// or quoted key, a key inside a table, or a "key = …" line inside a
// multi-line string is never mistaken for the setting.
#include <fmt/format.h>

#include "config/internal.hpp"
#include "core/quote.hpp"
#include "platform/files.hpp"

namespace dovrel::config {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Byte offset of a toml++ position. toml++ counts lines from 1 at each "\n"
// and columns from 1 in code points, after a byte-order mark; the position
// one past the last character is the end of the text.
size_t ByteOffset(std::string_view text, toml::source_position at) {
  size_t i = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  toml::source_index line = 1, column = 1;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (line == at.line && column == at.column) return i;
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return text.size();
}

// The key as it reads back after the edit, beside the line written read
// alone: equal tables mean the edit did what it should and nothing else
// moved under the key.
bool ReadsBack(const toml::table& edited, std::string_view key, std::string_view line) {
  auto wanted = ParseToml(line, "");
  const toml::node* got = edited.get(key);
  if (!wanted || got == nullptr) return false;
  toml::table mine;
  got->visit([&](const auto& node) { mine.insert(key, node); });
  return mine == *wanted;
}

}  // namespace

Result<std::string> EditSetting(std::string_view text, std::string_view key, std::string_view value,
                                std::string_view path) {
  auto doc = ParseToml(text, path);
  if (!doc) return Fail(fmt::format("parse {}: {}", path, doc.error().Message()));
  const std::string line = fmt::format("{} = {}", key, value);
  std::string out;
  const toml::node* node = doc->get(key);
  if (node == nullptr) {
    // A top-level key must precede the first table header: the top is the
    // one safe place (after a byte-order mark, which must stay first).
    size_t at = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    out = fmt::format("{}{}\n{}", text.substr(0, at), line, text.substr(at));
  } else {
    const toml::table* table = node->as_table();
    if (node->is_array_of_tables() || (table != nullptr && !table->is_inline())) {
      return Fail(fmt::format("save {}: {} is a table in {}, not a setting", key, key, path));
    }
    auto entry = doc->find(key);
    size_t begin = ByteOffset(text, entry->first.source().begin);
    size_t end = ByteOffset(text, node->source().end);
    if (begin >= end) return Fail(fmt::format("save {}: cannot find it in {}", key, path));
    out = fmt::format("{}{}{}", text.substr(0, begin), line, text.substr(end));
  }
  auto edited = ParseToml(out, path);
  if (!edited || !ReadsBack(*edited, key, line)) {
    return Fail(fmt::format("save {}: {} cannot be edited safely; change it by hand", key, path));
  }
  return out;
}

Result<> SaveUserSetting(std::string_view key, std::string_view value) {
  auto path = UserPath();
  if (!path) return Fail(path.error());
  if (auto r = EnsureFile(*path); !r) return r;
  auto text = platform::ReadFile(*path);
  if (!text) return Fail(text.error());
  auto updated = EditSetting(*text, key, value, *path);
  if (!updated) return Fail(updated.error());
  // A settings file kept elsewhere and linked here stays a link.
  return platform::WriteFileAtomic(platform::LinkTarget(*path), *updated, 0600);
}

Result<> SaveUserModel(std::string_view model) {
  if (!MatchesModelPattern(model)) return Fail(fmt::format("invalid model {}", QuoteShort(model)));
  return SaveUserSetting("model", Quote(model));
}

}  // namespace dovrel::config
