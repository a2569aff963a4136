// The table of settings that loading and `dovrel config` share, so a new
// setting is read from the files and shown without more code.
#include <type_traits>

#include "config/internal.hpp"

namespace dovrel::config {

namespace {

const Field kFields[] = {
    {"", "api_url", +[](Config& c) -> std::string& { return c.apiurl; }},
    {"", "model", +[](Config& c) -> std::string& { return c.model; }},
    {"", "theme", +[](Config& c) -> std::string& { return c.theme; }},
    {"", "mode", +[](Config& c) -> std::string& { return c.mode; }},
    {"", "intro", +[](Config& c) -> bool& { return c.intro; }},
    {"rpc", "enabled", +[](Config& c) -> bool& { return c.rpc.enabled; }},
    {"rpc", "private", +[](Config& c) -> bool& { return c.rpc.is_private; }},
    {"", "nerd_font", +[](Config& c) -> bool& { return c.nerd_font; }},
    {"", "background", +[](Config& c) -> std::string& { return c.background; }},
    {"", "render", +[](Config& c) -> bool& { return c.render; }},
    {"network", "connect_timeout", +[](Config& c) -> int64_t& { return c.network.connect_timeout; }},
    {"network", "request_timeout", +[](Config& c) -> int64_t& { return c.network.request_timeout; }},
    {"network", "idle_timeout", +[](Config& c) -> int64_t& { return c.network.idle_timeout; }},
    {"network", "ca_file", +[](Config& c) -> std::string& { return c.network.ca_file; }},
};

}  // namespace

std::span<const Field> Fields() { return kFields; }

std::vector<Shown> Show(const Config& cfg) {
  Config copy = cfg;  // the table's fields are writable references
  std::vector<Shown> out;
  for (const Field& f : Fields()) {
    Shown row{.table = std::string(f.table), .key = std::string(f.key), .value = "", .text = false};
    std::visit(
        [&](auto ref) {
          const auto& value = ref(copy);
          using T = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) {
            row.value = value;
            row.text = true;
          } else if constexpr (std::is_same_v<T, bool>) {
            row.value = value ? "true" : "false";
          } else {
            row.value = std::to_string(value);
          }
        },
        f.ref);
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace dovrel::config
