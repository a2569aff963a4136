// The chat screen's history part: inputs kept across runs (through the
// services' input log) and ctrl+r, a reverse incremental search over them.
// While a search is open its keys go here; the input is not touched until
// a match is taken, so cancelling leaves it exactly as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "repl/services.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// Where `needle` first stands in `haystack`, letters compared without case
/// (each code point lowered): byte offsets [begin, end) in `haystack`.
std::optional<std::pair<std::size_t, std::size_t>> FindFolded(std::string_view haystack, std::string_view needle);

/// The newest entry before index `before` holding `query`; -1 when none does.
int FindOlder(const std::vector<std::string>& entries, std::string_view query, int before);

struct HistorySearch {
  enum class Step { Searching, Take, Cancel };

  std::string query;
  int match = -1;  // index of the shown entry; -1 when nothing matches

  /// A search over `entries` with an empty query: the newest entry shown.
  static HistorySearch Open(const std::vector<std::string>& entries);
  /// Typing refines the query (keeping the match while it still holds),
  /// backspace shortens it, ctrl+r goes to the next older match; enter and
  /// tab take the match, esc, ctrl+g and ctrl+c cancel.
  Step OnKey(const runtime::KeyMsg& key, const std::vector<std::string>& entries);
  /// The search line, the match's first line with the query highlighted,
  /// and the keys; `width` cells at most per line.
  std::string View(const std::vector<std::string>& entries, const ui::Styles& s, int width) const;
};

}  // namespace dovrel::repl
