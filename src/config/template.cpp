/*
 * Supplies the starter user file and writes it when none exists. Load and SaveUserSetting call
 * EnsureFile before reading, so on first use the template's own values are merged over the
 * defaults.
 */
#include "config/internal.hpp"
#include "platform/files.hpp"

namespace dovrel::config {

// Top-level keys must stay above [rpc]; a key placed below that header would be read as part of
// the table.
const std::string_view kConfigTemplate =
    "# Dovrel CLI configuration\n"
    "# Project-level overrides can live in <project>/.dovrel/config.toml\n"
    "\n"
    "# Server override (leave commented to use the built-in one)\n"
    "# api_url = \"https://docs.dovrel.dev/api\"\n"
    "\n"
    "# Default model (pick with /model): deepseek-chat | deepseek-reasoner | qwen3-coder\n"
    "model = \"deepseek-chat\"\n"
    "\n"
    "# Theme: dovrel | midnight | mono\n"
    "theme = \"dovrel\"\n"
    "\n"
    "# Tool permissions: ask | auto-edit | yolo\n"
    "mode = \"ask\"\n"
    "\n"
    "# Startup animation (also disabled by --no-intro or DOVREL_NO_ANIM=1)\n"
    "intro = true\n"
    "\n"
    "# Use Nerd Font icons (requires a patched font)\n"
    "nerd_font = false\n"
    "\n"
    "[rpc]\n"
    "# Discord Rich Presence\n"
    "enabled = true\n"
    "# Hide file and project names from your Discord status\n"
    "private = true\n";

Result<> EnsureFile(const std::string& path) {
  auto exists = platform::PathExists(path);
  if (!exists) return Fail(exists.error());
  // An existing file is left as it is, even if empty.
  if (*exists) return {};
  // The folder comes first, since the file is written inside it.
  if (auto r = platform::MakeDirs(platform::ParentDir(path), 0700); !r) return r;
  return platform::WriteFileAtomic(path, kConfigTemplate, 0600);
}

}  // namespace dovrel::config
