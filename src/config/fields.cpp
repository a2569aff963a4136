// The table of settings that loading and `dovrel config` share, so a new
// setting is read from the files and shown without more code.
#include <type_traits>

#include "config/internal.hpp"

namespace dovrel::config {

namespace {

const Field kFields[] = {
    {"", "api_url", +[](Config& c) -> std::string& { return c.APIURL; }},
    {"", "model", +[](Config& c) -> std::string& { return c.Model; }},
    {"", "theme", +[](Config& c) -> std::string& { return c.Theme; }},
    {"", "mode", +[](Config& c) -> std::string& { return c.Mode; }},
    {"", "intro", +[](Config& c) -> bool& { return c.Intro; }},
    {"rpc", "enabled", +[](Config& c) -> bool& { return c.RPC.Enabled; }},
    {"rpc", "private", +[](Config& c) -> bool& { return c.RPC.Private; }},
    {"", "nerd_font", +[](Config& c) -> bool& { return c.NerdFont; }},
    {"", "background", +[](Config& c) -> std::string& { return c.Background; }},
    {"", "render", +[](Config& c) -> bool& { return c.Render; }},
    {"", "paste_chip_lines", +[](Config& c) -> int64_t& { return c.PasteChipLines; }},
    {"", "paste_chip_chars", +[](Config& c) -> int64_t& { return c.PasteChipChars; }},
    {"network", "connect_timeout", +[](Config& c) -> int64_t& { return c.Network.ConnectTimeout; }},
    {"network", "request_timeout", +[](Config& c) -> int64_t& { return c.Network.RequestTimeout; }},
    {"network", "idle_timeout", +[](Config& c) -> int64_t& { return c.Network.IdleTimeout; }},
    {"network", "ca_file", +[](Config& c) -> std::string& { return c.Network.CAFile; }},
};

}  // namespace

std::span<const Field> Fields() { return kFields; }

std::vector<Shown> Show(const Config& cfg) {
  Config copy = cfg;  // the table's fields are writable references
  std::vector<Shown> out;
  for (const Field& f : Fields()) {
    Shown row{.Table = std::string(f.Table), .Key = std::string(f.Key), .Value = "", .Text = false};
    std::visit(
        [&](auto ref) {
          const auto& value = ref(copy);
          using T = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) {
            row.Value = value;
            row.Text = true;
          } else if constexpr (std::is_same_v<T, bool>) {
            row.Value = value ? "true" : "false";
          } else {
            row.Value = std::to_string(value);
          }
        },
        f.Ref);
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace dovrel::config
