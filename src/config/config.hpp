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
  bool enabled = true;
  bool is_private = true;

  bool operator==(const RPC&) const = default;
};

/// The `[network]` table: limits in whole seconds (0: none) and the
/// certificates to trust for the service.
struct Network {
  int64_t connect_timeout = 15;  // reaching the service, TLS handshake included
  int64_t request_timeout = 60;  // one whole ordinary request (not a streamed answer)
  int64_t idle_timeout = 300;    // silence while an answer streams: a model may think quietly
  std::string ca_file;           // PEM file of certificates to trust instead of the system's

  bool operator==(const Network&) const = default;
};

/// The effective settings of one run.
struct Config {
  std::string api_url;
  std::string model;
  std::string theme;
  std::string mode;
  bool intro = true;
  bool nerd_font = false;
  bool render = false;  // one-shot answers on a terminal as rendered Markdown
  config::RPC rpc;
  std::string background = "auto";  // the answers' palette: "auto", "dark" or "light"
  config::Network network;
  // Seconds a turn may take before a finished one rings when unfocused; 0: never.
  int64_t notify_after = 10;
  std::string notify_command;  // a program (and its arguments) told instead of the bell; empty: the bell
  bool type_ahead = false;     // the input stays editable while an answer streams; enter queues
  bool plain = false;          // screen readers, simple terminals: no animation or redrawing, only lines appended
  /// A paste of more lines, or more characters, than these shows as one chip
  /// in the chat screen's input (0: that measure never collapses one).
  int64_t paste_chip_lines = 10;
  int64_t paste_chip_chars = 1000;

  bool operator==(const Config&) const = default;
};

/// The built-in defaults.
Config Default();

/// One setting of a Config in words: its table ("" at the top level), its
/// key, and its value (a string as it is, booleans "true"/"false", numbers
/// in decimal); `Text` says the value is a string.
struct Shown {
  std::string table;
  std::string key;
  std::string value;
  bool text = false;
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

/// A project setting held back because the folder is not trusted for it:
/// one that would change where requests go or whose certificates are
/// trusted (`api_url`, `network.ca_file`), name a program to run
/// (`notify_command`) or loosen the permission `mode`. The user's value is
/// in effect.
struct Held {
  std::string key;    // "api_url", "network.ca_file", "notify_command", "mode"
  std::string value;  // as the project file sets it
  /// Where requests go or whom they trust: without a way to ask, the run
  /// stops rather than go on against the user's service. The others leave
  /// the user's value in force and the run goes on.
  bool redirects = true;

  bool operator==(const Held&) const = default;
};

/// The outcome of `Load`: the configuration as far as loading got (defaults,
/// partly merged, or merged but invalid) and the error that stopped it, if
/// any. Callers needing only one value (the /intro toggle) may use `cfg`
/// regardless of `err`.
struct Loaded {
  Config cfg;
  std::optional<Error> err;
  /// The project's guarded settings not applied, in `Fields` order; empty
  /// when the project changes none of them or the folder is trusted.
  std::vector<Held> held;
  /// The user answered no for this folder and exactly these `held` values.
  bool declined = false;
  /// The user file could not be created (read-only or full home): loading
  /// went on without it, and settings cannot be saved.
  std::optional<Error> unsaved;
};

/// Whether the project file may change guarded settings.
enum class ProjectTrust {
  Recorded,  // as the user answered for the folder (trusted.toml); unanswered: not
  Granted,   // for this run, whatever was answered (--trust-project)
};

/// Creates the user file if missing (when it cannot, see `Loaded::unsaved`),
/// merges user and project files, applies the environment and aliases,
/// validates. Errors: "parse <path>: …", or the error of `Validate`.
Loaded Load(std::string_view cwd, ProjectTrust trust = ProjectTrust::Recorded);

/// ~/.dovrel/trusted.toml: the folders whose project settings the user was
/// asked about, each with the values asked about and the answer.
Result<std::string> TrustPath();

/// Records the user's answer for the project folder `cwd` and exactly the
/// values `held` (a changed value is asked about again). The file is
/// written whole, 0600.
Result<> RecordTrust(std::string_view cwd, const std::vector<Held>& held, bool trusted);

/// The first broken rule: "config: invalid model %q", "config: unknown mode
/// %q (available: [ask auto-edit yolo])", "config: api_url must not be empty",
/// "config: unknown background %q (available: [auto dark light])",
/// "config: network.<key> must not be negative", "config: network.<key>
/// must be at most 31536000 (a year in seconds)".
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
