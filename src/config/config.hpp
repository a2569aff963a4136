// The program's settings: built-in defaults, overridden key by key by the
// user file (~/.dovrel/config.toml, created from a commented template on
// first use), then the project file (<cwd>/.dovrel/config.toml), then the
// environment (DOVREL_API_URL, DOVREL_NO_ANIM). Model aliases are translated
// while loading, so every reader sees service model ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace dovrel::config {

/// The `[rpc]` table: presence status switches.
struct RPC {
  bool Enabled = true;
  bool Private = true;

  bool operator==(const RPC&) const = default;
};

/// The `[network]` table: limits in whole seconds (0: none) and the
/// certificates to trust for the service.
struct Network {
  int64_t ConnectTimeout = 15;  // reaching the service, TLS handshake included
  int64_t RequestTimeout = 60;  // one whole ordinary request (not a streamed answer)
  int64_t IdleTimeout = 300;    // silence while an answer streams: a model may think quietly
  std::string CAFile;           // PEM file of certificates to trust instead of the system's

  bool operator==(const Network&) const = default;
};

/// The effective settings of one run.
struct Config {
  std::string APIURL;
  std::string Model;
  std::string Theme;
  std::string Mode;
  bool Intro = true;
  bool NerdFont = false;
  bool Render = false;  // one-shot answers on a terminal as rendered Markdown
  config::RPC RPC;
  std::string Background = "auto";  // the answers' palette: "auto", "dark" or "light"
  config::Network Network;
  /// A paste of more lines, or more characters, than these shows as one chip
  /// in the chat screen's input (0: that measure never collapses one).
  int64_t PasteChipLines = 10;
  int64_t PasteChipChars = 1000;

  bool operator==(const Config&) const = default;
};

/// The built-in defaults.
Config Default();

/// One setting of a Config in words: its table ("" at the top level), its
/// key, and its value (a string as it is, booleans "true"/"false", numbers
/// in decimal); `Text` says the value is a string.
struct Shown {
  std::string Table;
  std::string Key;
  std::string Value;
  bool Text = false;
};

/// Every setting of `cfg`, tables after the keys before them, in one fixed order.
std::vector<Shown> Show(const Config& cfg);

/// ~/.dovrel; error "locate home directory: …" when there is no home folder.
Result<std::string> UserDir();
/// ~/.dovrel/config.toml; same error as UserDir.
Result<std::string> UserPath();
/// <cwd>/.dovrel
std::string ProjectDir(std::string_view cwd);
/// <cwd>/.dovrel/config.toml
std::string ProjectPath(std::string_view cwd);

/// The outcome of `Load`: the configuration as far as loading got (defaults,
/// partly merged, or merged but invalid) and the error that stopped it, if
/// any. Callers needing only one value (the /intro toggle) may use `cfg`
/// regardless of `err`.
struct Loaded {
  Config cfg;
  std::optional<Error> err;
};

/// Creates the user file if missing, merges user and project files, applies
/// the environment and aliases, validates. Errors: "init config: …",
/// "parse <path>: …", or the error of `Validate`.
Loaded Load(std::string_view cwd);

/// The first broken rule: "config: invalid model %q", "config: unknown mode
/// %q (available: [ask auto-edit yolo])", "config: api_url must not be empty",
/// "config: unknown background %q (available: [auto dark light])",
/// "config: network.<key> must not be negative", "config: <key> must not be
/// negative" (the paste thresholds).
Result<> Validate(const Config& cfg);

/// Sets one top-level key of the user file to `value` (TOML text, already
/// quoted where it is a string) by replacing the first line that starts with
/// the key, or by adding the line at the top. Every other byte stays as it
/// was; the file is replaced whole (0600), so a failure leaves it intact.
Result<> SaveUserSetting(std::string_view key, std::string_view value);

/// Stores a model id or alias as the user's `model`; "invalid model %q" when
/// it is outside the model pattern.
Result<> SaveUserModel(std::string_view model);

}  // namespace dovrel::config
