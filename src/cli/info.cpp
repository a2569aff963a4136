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
  fmt::print("dovrel {} (commit {}, built {}, api {})\n", config::buildVersion, config::buildCommit,
             config::buildDate, config::defaultAPIURL);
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
    out += fmt::format("  {}{}\n", e->styles.Muted.Render(fmt::format("{:<9} ", label)),
                       e->styles.Text.Render(style::Sanitize(value, false)));
  };
  std::string project = config::ProjectPath(e->cwd);
  row("user", *user);
  row("project", project + ExistsNote(project));
  out += "\n";
  // A key at the top level is a row; a table's keys are one row of key=value.
  const std::vector<config::Shown> shown = config::Show(e->cfg);
  for (size_t i = 0; i < shown.size();) {
    const config::Shown& first = shown[i];
    if (first.Table.empty()) {
      row(first.Key, first.Value);
      ++i;
      continue;
    }
    std::vector<std::string> pairs;
    for (; i < shown.size() && shown[i].Table == first.Table; ++i) {
      pairs.push_back(shown[i].Key + "=" + (shown[i].Text ? QuoteShort(shown[i].Value) : shown[i].Value));
    }
    row(first.Table, fmt::format("{}", fmt::join(pairs, " ")));
  }
  out += "\n";
  fmt::print("{}", out);
  return {};
}

}  // namespace dovrel::cli
