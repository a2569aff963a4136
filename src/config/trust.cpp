// Which project folders may change where requests go or whose certificates
// are trusted. A cloned repository's .dovrel/config.toml must not point the
// sign-in and every request at another server on its own: the user answers
// once per folder, for the exact values asked about, and the answer is kept
// in the user's configuration folder, never in the project.
#include <fmt/format.h>
#include <toml++/toml.h>

#include <sstream>

#include "config/internal.hpp"
#include "platform/files.hpp"

namespace dovrel::config {

namespace {

constexpr std::string_view kTrustFile = "trusted.toml";

// The `[[folder]]` entries of the record; an absent file has none.
Result<toml::array> ReadFolders(const std::string& path) {
  auto text = platform::ReadFile(path);
  if (!text) {
    if (text.error().Is(platform::ErrNotExist)) return toml::array{};
    return Fail(text.error());
  }
  auto doc = ParseToml(*text, path);
  if (!doc) return Fail(Error::Wrap("parse " + path, doc.error()));
  if (const toml::array* folders = (*doc)["folder"].as_array()) return *folders;
  return toml::array{};
}

toml::table ValuesOf(const std::vector<Held>& held) {
  toml::table values;
  for (const Held& h : held) values.insert(h.key, h.value);
  return values;
}

bool SameFolder(const toml::node& entry, std::string_view cwd) {
  const toml::table* t = entry.as_table();
  return t != nullptr && t->get("path") != nullptr && t->get("path")->value<std::string>() == cwd;
}

}  // namespace

Result<std::string> TrustPath() {
  auto dir = UserDir();
  if (!dir) return dir;
  return platform::JoinPath(*dir, kTrustFile);
}

// The recorded answer for `cwd` and these values, or none when the user was
// not asked about exactly them. An unreadable record counts as no answer.
std::optional<bool> RecordedTrust(std::string_view cwd, const std::vector<Held>& held) {
  auto path = TrustPath();
  if (!path) return std::nullopt;
  auto folders = ReadFolders(*path);
  if (!folders) return std::nullopt;
  for (const toml::node& entry : *folders) {
    if (!SameFolder(entry, cwd)) continue;
    const toml::table& t = *entry.as_table();
    const toml::table* values = t.get_as<toml::table>("values");
    auto trusted = t.get("trusted") != nullptr ? t.get("trusted")->value<bool>() : std::nullopt;
    if (values == nullptr || !trusted || *values != ValuesOf(held)) return std::nullopt;
    return *trusted;
  }
  return std::nullopt;
}

Result<> RecordTrust(std::string_view cwd, const std::vector<Held>& held, bool trusted) {
  auto path = TrustPath();
  if (!path) return Fail(path.error());
  auto folders = ReadFolders(*path);
  if (!folders) return Fail(folders.error());
  toml::array kept;
  for (const toml::node& entry : *folders) {
    if (!SameFolder(entry, cwd)) kept.push_back(entry);
  }
  kept.push_back(toml::table{{"path", std::string(cwd)}, {"trusted", trusted}, {"values", ValuesOf(held)}});
  toml::table doc{{"folder", std::move(kept)}};
  std::ostringstream out;
  out << "# Project folders whose settings may change the service (dovrel asks once per folder).\n" << doc << "\n";
  if (auto dir = UserDir(); !dir) {
    return Fail(dir.error());
  } else if (auto made = platform::MakeDirs(*dir, 0700); !made) {
    return made;
  }
  return platform::WriteFileAtomic(*path, out.str(), 0600);
}

}  // namespace dovrel::config
