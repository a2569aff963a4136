#include "cli/info.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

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

std::string ExistsNote(const std::string& path) {
  auto exists = platform::PathExists(path);
  return exists && *exists ? "" : " (none)";
}

}  // namespace

Result<> RunVersion() {
  fmt::print("dovrel {} (commit {}, built {}, api {})\n", config::kBuildVersion, config::kBuildCommit,
             config::kBuildDate, config::kDefaultApiurl);
  return {};
}

Result<> RunConfig(const RootFlags& flags) {
  auto e = LoadEnv(flags.theme);
  if (!e) return Fail(e.error());
  auto user = config::UserPath();
  if (!user) return Fail(user.error());

  std::string out = "\n";
  auto row = [&](std::string_view label, std::string_view value) {
    // At least one space after a label as long as the column.
    out += fmt::format("  {}{}\n", e->styles.muted.Render(fmt::format("{:<9} ", label)),
                       e->styles.text.Render(style::Sanitize(value, false)));
  };
  std::string project = config::ProjectPath(e->cwd);
  row("user", *user);
  row("project", project + ExistsNote(project));
  out += "\n";
  // A key at the top level is a row; a table's keys are one row of key=value.
  const std::vector<config::Shown> shown = config::Show(e->cfg);
  for (size_t i = 0; i < shown.size();) {
    const config::Shown& first = shown[i];
    if (first.table.empty()) {
      row(first.key, first.value);
      ++i;
      continue;
    }
    std::vector<std::string> pairs;
    for (; i < shown.size() && shown[i].table == first.table; ++i) {
      pairs.push_back(shown[i].key + "=" + (shown[i].text ? QuoteShort(shown[i].value) : shown[i].value));
    }
    row(first.table, fmt::format("{}", fmt::join(pairs, " ")));
  }
  out += "\n";
  fmt::print("{}", out);
  return {};
}

}  // namespace dovrel::cli
