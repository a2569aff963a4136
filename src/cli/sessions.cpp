/*
 * Lists saved conversations, with an optional text filter, and loads the one an id or its prefix
 * names. Both paths start from the same summaries; the listing opens a whole conversation only
 * when its title does not settle the match.
 */
#include "cli/sessions.hpp"

#include <fmt/format.h>

#include "history/search.hpp"
#include "style/style.hpp"

namespace dovrel::cli {

namespace {

// The line of text that matched, or "" when the title did; nullopt: no match.
std::optional<std::string> Matching(const history::Summary& c, std::string_view folded) {
  // An empty string still counts as a match, one without a line to show, so callers must test the
  // optional before the text.
  if (folded.empty() || history::TitleMatches(c, folded)) return std::string();
  auto s = history::Load(c.id);
  // A conversation that fails to load counts as no match, so one bad file does not end the
  // listing.
  if (!s) return std::nullopt;
  return history::MatchLine(history::MakeSearchable(*s), folded);
}

}  // namespace

Result<> RunSessions(std::string_view filter, std::FILE* out, std::FILE* err) {
  auto listed = history::Summaries();
  if (!listed) return Fail(listed.error());
  if (!listed->too_large.empty()) {
    fmt::print(err, "note: {}\n", style::Sanitize(history::TooLargeNote(listed->too_large), false));
  }
  const std::string folded = history::Fold(filter);
  std::size_t shown = 0;
  for (const history::Summary& c : listed->conversations) {
    auto line = Matching(c, folded);
    if (!line) continue;
    ++shown;
    // Titles and lines come from files anyone may write: no escape reaches the terminal.
    fmt::print(out, "{}  {}  {:>4}  {}\n", c.id, history::LocalStamp(c.updated), c.messages,
               style::Sanitize(c.title, false));
    // The empty string padded to 41 columns indents the matched line below its conversation's row.
    if (!line->empty()) fmt::print(out, "{:>41}{}\n", "", style::Sanitize(*line, false));
  }
  if (shown == 0) {
    fmt::print(err, "{}\n", filter.empty() ? "no saved conversations yet" : "no saved conversation matches");
  }
  return {};
}

Result<history::Session> FindSession(std::string_view id_or_prefix) {
  auto listed = history::Summaries();
  if (!listed) return Fail(listed.error());
  auto id = history::FindID(listed->conversations, id_or_prefix);
  if (!id) return Fail(id.error());
  return history::Load(*id);
}

}  // namespace dovrel::cli
