// The steps of loading, exposed for the module's own tests.
#pragma once

#include <toml++/toml.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/config.hpp"
#include "core/error.hpp"

namespace dovrel::config {

/// The longest `[network]` time limit, in seconds: a year.
inline constexpr int64_t kMaxNetworkSeconds = 365LL * 24 * 60 * 60;

/// The permission modes, in the order messages list them.
inline constexpr std::array<std::string_view, 3> kModes = {"ask", "auto-edit", "yolo"};

/// The values of `background`: the answers' palette, the default first.
inline constexpr std::array<std::string_view, 3> kBackgrounds = {"auto", "dark", "light"};

struct ModelAlias {
  std::string_view alias;
  std::string_view id;
};
/// Product names of models and the service ids they stand for (one way only).
inline constexpr std::array<ModelAlias, 3> kModelAliases = {{
    {"dovrel-flash", "deepseek-chat"},
    {"dovrel-think", "deepseek-reasoner"},
    {"dovrel-pro", "qwen3-coder"},
}};

/// What it takes for a project file to set a setting. A cloned repository
/// brings its project file along, so a setting that sends requests
/// elsewhere, trusts other certificates, names a program to run or allows
/// more writes and commands waits for the user's yes for that folder.
enum class Guard : std::uint8_t {
  kNone,      // the project's value holds
  kRedirect,  // where requests go or whose certificates are trusted
  kProgram,   // a program the chat screen runs
  kLooser,    // the permission mode: a stricter one holds at once, a looser one waits
};

/// One setting as a file writes it: its table ("" at the top level), its
/// key, the field of a Config that holds it, and what a project file needs
/// to set it.
struct Field {
  std::string_view table;
  std::string_view key;
  std::variant<std::string& (*)(Config&), bool& (*)(Config&), int64_t& (*)(Config&)> ref;
  Guard guard = Guard::kNone;
};

/// "key", or "table.key" for a key inside a table.
std::string DottedKey(const Field& f);

/// The value of `f` in `cfg` in words, as `Show` gives it.
std::string FieldText(const Field& f, const Config& cfg);

/// Sets the field `f` of `to` to its value in `from`.
void CopyField(const Field& f, Config& to, const Config& from);

/// Every setting, in the order `dovrel config` lists them. A new setting is
/// one row here: loading it from the files and showing it follow.
std::span<const Field> Fields();

/// The text of a new user file (26 lines).
extern const std::string_view kConfigTemplate;

/// True when `model` matches ^[a-z0-9][a-z0-9._/-]{1,63}$.
bool MatchesModelPattern(std::string_view model);

/// Writes the template to `path` (folders 0700, file 0600) unless something
/// already exists there.
Result<> EnsureFile(const std::string& path);

/// Decodes the TOML file at `path` onto `cfg`: keys present replace fields,
/// absent keys leave them, unknown keys are ignored, a known key with a value
/// of the wrong type is an error. A missing file is not an error and changes
/// nothing.
Result<> MergeFile(Config& cfg, const std::string& path);

/// "line L, column C: <what>" for text toml++ must not be given (invalid
/// UTF-8, a non-ASCII character outside strings and comments); none when
/// it may be parsed.
std::optional<std::string> UnsafeForToml(std::string_view text);

/// The TOML text parsed, or "line L, column C: <cause>" (cause lower-cased).
/// `path` only names the source in toml++'s records.
Result<toml::table> ParseToml(std::string_view text, std::string_view path);

/// `text` with its top-level `key` set to `value` (TOML text): the key's own
/// source span, from the key to the end of its value, is replaced and every
/// other byte kept; a missing key goes on a new first line. A file that does
/// not parse, a key that is a table, or an edit that would not read back as
/// `value` is refused and nothing is changed.
Result<std::string> EditSetting(std::string_view text, std::string_view key, std::string_view value,
                                std::string_view path);

/// The answer recorded for the project folder `cwd` and exactly the values
/// `held`, or none when the user was not asked about them.
std::optional<bool> RecordedTrust(std::string_view cwd, const std::vector<Held>& held);

/// Environment overrides, then alias translation of `Model`.
void ApplyEnv(Config& cfg);

}  // namespace dovrel::config
