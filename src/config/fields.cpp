// The table of settings that loading and `dovrel config` share, so a new
// setting is read from the files and shown without more code.
#include <type_traits>

#include "config/internal.hpp"

namespace dovrel::config {

namespace {

const Field kFields[] = {
    {"", "api_url", +[](Config& c) -> std::string& { return c.APIURL; }, true},
    {"", "model", +[](Config& c) -> std::string& { return c.Model; }},
    {"", "theme", +[](Config& c) -> std::string& { return c.Theme; }},
    {"", "mode", +[](Config& c) -> std::string& { return c.Mode; }},
    {"", "intro", +[](Config& c) -> bool& { return c.Intro; }},
    {"rpc", "enabled", +[](Config& c) -> bool& { return c.RPC.Enabled; }},
    {"rpc", "private", +[](Config& c) -> bool& { return c.RPC.Private; }},
    {"", "nerd_font", +[](Config& c) -> bool& { return c.NerdFont; }},
    {"", "background", +[](Config& c) -> std::string& { return c.Background; }},
    {"", "render", +[](Config& c) -> bool& { return c.Render; }},
    {"network", "connect_timeout", +[](Config& c) -> int64_t& { return c.Network.ConnectTimeout; }},
    {"network", "request_timeout", +[](Config& c) -> int64_t& { return c.Network.RequestTimeout; }},
    {"network", "idle_timeout", +[](Config& c) -> int64_t& { return c.Network.IdleTimeout; }},
    {"network", "ca_file", +[](Config& c) -> std::string& { return c.Network.CAFile; }, true},
};

}  // namespace

std::span<const Field> Fields() { return kFields; }

std::string DottedKey(const Field& f) {
  return f.Table.empty() ? std::string(f.Key) : std::string(f.Table) + "." + std::string(f.Key);
}

std::string FieldText(const Field& f, const Config& cfg) {
  Config copy = cfg;  // the table's fields are writable references
  return std::visit(
      [&](auto ref) -> std::string {
        const auto& value = ref(copy);
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<T, bool>) {
          return value ? "true" : "false";
        } else {
          return std::to_string(value);
        }
      },
      f.Ref);
}

void CopyField(const Field& f, Config& to, const Config& from) {
  Config source = from;
  std::visit([&](auto ref) { ref(to) = ref(source); }, f.Ref);
}

std::vector<Shown> Show(const Config& cfg) {
  std::vector<Shown> out;
  for (const Field& f : Fields()) {
    const bool text = std::holds_alternative<std::string& (*)(Config&)>(f.Ref);
    out.push_back({.Table = std::string(f.Table), .Key = std::string(f.Key), .Value = FieldText(f, cfg), .Text = text});
  }
  return out;
}

}  // namespace dovrel::config
