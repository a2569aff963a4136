#include "cli/info.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/env.hpp"
#include "config/build.hpp"
#include "config/config.hpp"
#include "core/quote.hpp"
#include "platform/files.hpp"
#include "style/style.hpp"

namespace dovrel::cli {

namespace {

constexpr size_t kLabelWidth = 10;

// The settings every `dovrel config` shows; `--all` adds the rest.
constexpr std::string_view kShownRows[] = {"api_url", "model", "theme", "mode", "intro", "rpc"};

struct Row {
  std::string label;
  std::string value;
  std::string note;  // after the value, as a warning; may be empty
};

std::string ExistsNote(const std::string& path) {
  auto exists = platform::PathExists(path);
  return exists && *exists ? "" : " (none)";
}

std::string HeldNote(const Env& e, std::string_view key) {
  for (const config::Held& h : e.held) {
    if (h.key != key) continue;
    return fmt::format("  (project sets {}: {})", QuoteShort(h.value),
                       e.declined ? "declined for this folder" : "not trusted, use --trust-project");
  }
  return "";
}

// A key at the top level is a row; a table's keys are one row of key=value.
std::vector<Row> SettingRows(const Env& e, bool all) {
  const std::vector<config::Shown> shown = config::Show(e.cfg);
  std::vector<Row> rows;
  for (size_t i = 0; i < shown.size();) {
    const config::Shown& first = shown[i];
    Row row;
    if (first.table.empty()) {
      row = {first.key, first.value, HeldNote(e, first.key)};
      ++i;
    } else {
      std::vector<std::string> pairs;
      row.label = first.table;
      for (; i < shown.size() && shown[i].table == first.table; ++i) {
        pairs.push_back(shown[i].key + "=" + (shown[i].text ? QuoteShort(shown[i].value) : shown[i].value));
        row.note += HeldNote(e, first.table + "." + shown[i].key);
      }
      row.value = fmt::format("{}", fmt::join(pairs, " "));
    }
    // A value held back is shown even where the row is not, so the user
    // sees what the folder tried to change.
    if (all || !row.note.empty() || std::ranges::find(kShownRows, row.label) != std::end(kShownRows)) {
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

}  // namespace

Result<> RunVersion() {
  fmt::print("dovrel {} (commit {}, built {}, api {})\n", config::kBuildVersion, config::kBuildCommit,
             config::kBuildDate, config::kDefaultApiUrl);
  return {};
}

Result<> RunConfig(const RootFlags& flags, bool all) {
  auto e = LoadEnv(flags.theme, flags.trust_project ? config::ProjectTrust::Granted : config::ProjectTrust::Recorded);
  if (!e) return Fail(e.error());
  auto user = config::UserPath();
  if (!user) return Fail(user.error());

  std::vector<Row> rows = SettingRows(*e, all);
  size_t width = kLabelWidth;
  for (const Row& r : rows) width = std::max(width, r.label.size() + 1);  // a space after the longest
  std::string out = "\n";
  auto print = [&](const Row& r) {
    out += fmt::format("  {}{}{}\n", e->styles.muted.Render(fmt::format("{:<{}}", r.label, width)),
                       e->styles.text.Render(style::Sanitize(r.value, false)),
                       r.note.empty() ? "" : e->styles.warning.Render(style::Sanitize(r.note, false)));
  };
  std::string project = config::ProjectPath(e->cwd);
  print({"user", *user, ""});
  print({"project", project + ExistsNote(project), ""});
  out += "\n";
  for (const Row& r : rows) print(r);
  out += "\n";
  fmt::print("{}", out);
  return {};
}

}  // namespace dovrel::cli
