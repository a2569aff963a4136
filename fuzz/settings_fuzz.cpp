// The settings loader and the one-line saver together: for any file the
// parser accepts, a save either refuses and changes nothing, or yields a
// file that still parses, holds the new value under the top-level key, and
// holds everything else exactly as before.
#include <cstdint>
#include <string>

#include "config/internal.hpp"
#include "fuzz_check.hpp"

using dovrel::config::EditSetting;
using dovrel::config::ParseToml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kKeys[] = {"model", "theme", "intro"};
  static constexpr std::string_view kValues[] = {"\"deepseek-chat\"", "\"mono\"", "false"};
  const std::string_view key = kKeys[data[0] % 3];
  const std::string_view value = kValues[(data[0] / 3) % 3];
  const std::string_view text = dovrel::fuzz::Bytes(data + 1, size - 1);

  auto before = ParseToml(text, "fuzz.toml");
  auto edited = EditSetting(text, key, value, "fuzz.toml");
  if (!before) {
    FUZZ_CHECK(!edited, "a file that does not parse was edited");
    return 0;
  }
  if (!edited) return 0;  // refused: the caller writes nothing
  auto after = ParseToml(*edited, "fuzz.toml");
  FUZZ_CHECK(after, "the saved file no longer parses: %s", after.error().Message().c_str());
  auto wanted = ParseToml(std::string(key) + " = " + std::string(value), "");
  FUZZ_CHECK(wanted, "the value itself does not parse");
  const toml::node* got = after->get(key);
  FUZZ_CHECK(got != nullptr, "the saved key is missing");
  toml::table mine;
  got->visit([&](const auto& node) { mine.insert(key, node); });
  FUZZ_CHECK(mine == *wanted, "the saved key does not read back");
  before->erase(key);
  after->erase(key);
  FUZZ_CHECK(*before == *after, "a save changed another setting");
  return 0;
}
