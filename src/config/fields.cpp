// The table of settings that loading and `dovrel config` share, so a new
// setting is read from the files and shown without more code.
#include <type_traits>

#include "config/internal.hpp"

namespace dovrel::config {

namespace {

// Each row ties a TOML table and key to an accessor returning a reference into a Config, so the
// same row serves reading, writing and display. The accessor's return type also carries the
// setting's type: std::visit passes it to generic code, which decodes files in MergeFile, prints
// values in FieldText and restores user values in CopyField. A row without a fourth entry has
// Guard::kNone, so a project file may set it freely. Row order decides the order of Show's output
// and of the held settings in Load.
const Field kFields[] = {
    {"", "api_url", +[](Config& c) -> std::string& { return c.api_url; }, Guard::kRedirect},
    {"", "model", +[](Config& c) -> std::string& { return c.model; }},
    {"", "theme", +[](Config& c) -> std::string& { return c.theme; }},
    {"", "mode", +[](Config& c) -> std::string& { return c.mode; }, Guard::kLooser},
    {"", "intro", +[](Config& c) -> bool& { return c.intro; }},
    {"rpc", "enabled", +[](Config& c) -> bool& { return c.rpc.enabled; }},
    {"rpc", "private", +[](Config& c) -> bool& { return c.rpc.is_private; }},
    {"", "nerd_font", +[](Config& c) -> bool& { return c.nerd_font; }},
    {"", "background", +[](Config& c) -> std::string& { return c.background; }},
    {"", "render", +[](Config& c) -> bool& { return c.render; }},
    {"", "notify_after", +[](Config& c) -> int64_t& { return c.notify_after; }},
    {"", "notify_command", +[](Config& c) -> std::string& { return c.notify_command; }, Guard::kProgram},
    {"", "type_ahead", +[](Config& c) -> bool& { return c.type_ahead; }},
    {"", "plain", +[](Config& c) -> bool& { return c.plain; }},
    {"", "paste_chip_lines", +[](Config& c) -> int64_t& { return c.paste_chip_lines; }},
    {"", "paste_chip_chars", +[](Config& c) -> int64_t& { return c.paste_chip_chars; }},
    {"network", "connect_timeout", +[](Config& c) -> int64_t& { return c.network.connect_timeout; }},
    {"network", "request_timeout", +[](Config& c) -> int64_t& { return c.network.request_timeout; }},
    {"network", "idle_timeout", +[](Config& c) -> int64_t& { return c.network.idle_timeout; }},
    {"network", "ca_file", +[](Config& c) -> std::string& { return c.network.ca_file; }, Guard::kRedirect},
};

}  // namespace

// The span views a static array, so the row pointers that Load keeps while it handles held
// settings stay valid.
std::span<const Field> Fields() { return kFields; }

std::string DottedKey(const Field& f) {
  return f.table.empty() ? std::string(f.key) : std::string(f.table) + "." + std::string(f.key);
}

std::string FieldText(const Field& f, const Config& cfg) {
  Config copy = cfg;  // the table's fields are writable references
  return std::visit(
      [&](auto ref) -> std::string {
        const auto& value = ref(copy);
        using T = std::remove_cvref_t<decltype(value)>;
        // The branch is chosen at compile time for each accessor type. The last one takes the
        // integers: an idle_timeout of 300 becomes "300".
        if constexpr (std::is_same_v<T, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<T, bool>) {
          return value ? "true" : "false";
        } else {
          return std::to_string(value);
        }
      },
      f.ref);
}

void CopyField(const Field& f, Config& to, const Config& from) {
  Config source = from;
  // One accessor is applied to both objects, so the two sides have the same type. The copy is
  // needed because accessors don't accept a const Config.
  std::visit([&](auto ref) { ref(to) = ref(source); }, f.ref);
}

std::vector<Shown> Show(const Config& cfg) {
  std::vector<Shown> out;
  for (const Field& f : Fields()) {
    // The flag comes from the accessor's type, since the text alone can't tell a string "true"
    // from a boolean.
    const bool text = std::holds_alternative<std::string& (*)(Config&)>(f.ref);
    out.push_back({.table = std::string(f.table), .key = std::string(f.key), .value = FieldText(f, cfg), .text = text});
  }
  return out;
}

}  // namespace dovrel::config
