// Finding conversations by what was said in them: the filter of /sessions
// and `--sessions TEXT`. A query matches a conversation whose title or
// message text contains it, whatever the case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "history/history.hpp"

namespace dovrel::history {

/// What a filter looks in, made once per conversation.
struct Searchable {
  std::string id;
  std::string folded_title;
  std::string text;         // the messages' contents, each ending in a line break
  std::string folded_text;  // the same lines, case folded
};

/// `text` in lower case, letter by letter (Unicode's simple case mapping).
std::string Fold(std::string_view text);

Searchable MakeSearchable(const Session& s);

/// Whether `c` matches `folded_query` (from Fold): the line of the messages
/// holding the first match, white space collapsed, when the text matched;
/// "" when the title did; nullopt when neither. An empty query matches.
std::optional<std::string> MatchLine(const Searchable& c, std::string_view folded_query);

/// Whether the title of `c` holds `folded_query`.
bool TitleMatches(const Summary& c, std::string_view folded_query);

}  // namespace dovrel::history
