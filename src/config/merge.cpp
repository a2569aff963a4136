// Decoding a TOML file onto an existing Config: the file names only what it
// changes. toml++ reports syntax errors by exception; they stop here.
#include <fmt/format.h>

#include <toml++/toml.h>

#include <cctype>
#include <type_traits>

#include "config/internal.hpp"
#include "platform/files.hpp"

namespace dovrel::config {

namespace {

std::string_view TypeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "date-time";
    case toml::node_type::array: return "array";
    case toml::node_type::table: return "table";
    case toml::node_type::none: break;
  }
  return "nothing";
}

template <class T>
Result<> Take(const toml::table& table, std::string_view key, std::string_view prefix, T& field) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return {};
  if (auto value = node->value_exact<T>()) {
    field = *value;
    return {};
  }
  const auto& at = node->source().begin;
  return Fail(fmt::format("line {}, column {}: {}{}: expected {}, got {}", at.line, at.column,
                          prefix, key, std::is_same_v<T, bool> ? "boolean" : "string",
                          TypeName(node->type())));
}

Result<> Decode(const toml::table& doc, Config& cfg) {
  Result<> r = Take(doc, "api_url", "", cfg.APIURL);
  if (r) r = Take(doc, "model", "", cfg.Model);
  if (r) r = Take(doc, "theme", "", cfg.Theme);
  if (r) r = Take(doc, "mode", "", cfg.Mode);
  if (r) r = Take(doc, "intro", "", cfg.Intro);
  if (r) r = Take(doc, "nerd_font", "", cfg.NerdFont);
  if (r) r = Take(doc, "render", "", cfg.Render);
  if (!r) return r;
  const toml::node* rpc = doc.get("rpc");
  if (rpc == nullptr) return {};
  const toml::table* table = rpc->as_table();
  if (table == nullptr) {
    const auto& at = rpc->source().begin;
    return Fail(fmt::format("line {}, column {}: rpc: expected table, got {}", at.line, at.column,
                            TypeName(rpc->type())));
  }
  if (r = Take(*table, "enabled", "rpc.", cfg.RPC.Enabled); !r) return r;
  return Take(*table, "private", "rpc.", cfg.RPC.Private);
}

}  // namespace

Result<> mergeFile(Config& cfg, const std::string& path) {
  auto text = platform::ReadFile(path);
  if (!text) {
    if (text.error().Is(platform::ErrNotExist)) return {};
    return Fail(text.error());
  }
  toml::table doc;
  try {
    doc = toml::parse(*text, path);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    // Messages here are lower-case: "error while parsing key-value pair: …".
    std::string what(e.description());
    if (!what.empty()) what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    return Fail(fmt::format("line {}, column {}: {}", at.line, at.column, what));
  }
  return Decode(doc, cfg);
}

}  // namespace dovrel::config
