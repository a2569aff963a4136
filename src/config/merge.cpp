// Decoding a TOML file onto an existing Config: the file names only what it
// changes. toml++ reports syntax errors by exception; they stop here.
#include <fmt/format.h>
#include <toml++/toml.h>

#include <cctype>
#include <type_traits>
#include <variant>

#include "config/internal.hpp"
#include "platform/files.hpp"

namespace dovrel::config {

namespace {

// The text of a file is checked, parsed into a table and then walked by the rows of Fields(), not
// by its own keys, which is why unknown keys go unnoticed. For each row Decode finds the table and
// Take writes the value through the row's reference. Problems travel back as a Result carrying
// line and column, and the caller adds the path. Fields are written as they are reached, so an
// error leaves the earlier rows already merged.
std::string_view TypeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::string:
      return "string";
    case toml::node_type::integer:
      return "integer";
    case toml::node_type::floating_point:
      return "float";
    case toml::node_type::boolean:
      return "boolean";
    case toml::node_type::date:
      return "date";
    case toml::node_type::time:
      return "time";
    case toml::node_type::date_time:
      return "date-time";
    case toml::node_type::array:
      return "array";
    case toml::node_type::table:
      return "table";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

// T comes from the accessor's reference, and value_exact converts nothing: `notify_after = 10.0`
// fails with "expected integer, got float" rather than being rounded.
template <class T>
Result<> Take(const toml::table& table, std::string_view key, std::string_view prefix, T& field) {
  const toml::node* node = table.get(key);
  // An absent key keeps what an earlier layer set, which is what lets a project file override only
  // some keys.
  if (node == nullptr) return {};
  if (auto value = node->value_exact<T>()) {
    field = *value;
    return {};
  }
  const auto& at = node->source().begin;
  return Fail(fmt::format("line {}, column {}: {}{}: expected {}, got {}", at.line, at.column, prefix, key,
                          TypeName(toml::impl::node_type_of<T>), TypeName(node->type())));
}

// The sub-table `key` of the file, nullptr when absent; another kind of
// value under that name is an error.
Result<const toml::table*> Table(const toml::table& doc, std::string_view key) {
  const toml::node* node = doc.get(key);
  if (node == nullptr) return nullptr;
  // An inline table counts too, so `rpc = { enabled = false }` decodes like an [rpc] section.
  if (const toml::table* table = node->as_table()) return table;
  const auto& at = node->source().begin;
  return Fail(
      fmt::format("line {}, column {}: {}: expected table, got {}", at.line, at.column, key, TypeName(node->type())));
}

Result<> Decode(const toml::table& doc, Config& cfg) {
  for (const Field& f : Fields()) {
    const toml::table* table = &doc;
    if (!f.table.empty()) {
      auto found = Table(doc, f.table);
      if (!found) return Fail(found.error());
      // Without the table, its rows have nothing to read and keep their values.
      if (*found == nullptr) continue;
      table = *found;
    }
    const std::string prefix = f.table.empty() ? "" : std::string(f.table) + ".";
    auto taken = std::visit([&](auto ref) { return Take(*table, f.key, prefix, ref(cfg)); }, f.ref);
    if (!taken) return taken;
  }
  return {};
}

}  // namespace

Result<toml::table> ParseToml(std::string_view text, std::string_view path) {
  // This check must come first, because the parser must not be given text it rejects.
  if (auto bad = UnsafeForToml(text)) return Fail(*bad);
  try {
    return toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    // Messages here are lower-case: "error while parsing key-value pair: …".
    std::string what(e.description());
    // The cast matters: std::tolower is undefined for a negative char.
    if (!what.empty()) what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    return Fail(fmt::format("line {}, column {}: {}", at.line, at.column, what));
  }
}

Result<> MergeFile(Config& cfg, const std::string& path) {
  auto text = platform::ReadFile(path);
  if (!text) {
    // Only absence is forgiven. Any other read failure is reported, so settings that exist but
    // can't be read are not silently dropped.
    if (text.error().Is(platform::ErrNotExist)) return {};
    return Fail(text.error());
  }
  auto doc = ParseToml(*text, path);
  if (!doc) return Fail(doc.error());
  return Decode(*doc, cfg);
}

}  // namespace dovrel::config
