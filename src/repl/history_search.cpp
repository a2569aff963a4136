/*
 * Searches earlier inputs from newest to oldest while the query is typed. OnKey edits the query
 * and moves the match with FindOlder, which tests entries through FindFolded; View runs FindFolded
 * once more to place the highlight. The match is an index into the entries passed to each call, so
 * the same list must be passed while a search is open, growing at its end at most.
 */
#include "repl/history_search.hpp"

#include <utf8proc.h>

#include "style/style.hpp"
#include "style/utf8.hpp"
#include "widget/layout.hpp"

namespace dovrel::repl {
namespace {

// The code points of `text`, lowered, with the byte offset each starts at.
std::vector<std::pair<utf8proc_int32_t, std::size_t>> Folded(std::string_view text) {
  std::vector<std::pair<utf8proc_int32_t, std::size_t>> out;
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t cp = 0;
    const std::size_t n = style::DecodeUtf8(text, at, &cp);
    // A byte that does not decode counts as U+FFFD and takes up one byte, so the loop still moves
    // forward on broken text.
    out.emplace_back(utf8proc_tolower(n == 0 ? 0xFFFD : cp), at);
    at += n == 0 ? 1 : n;
  }
  return out;
}

// `text` cut to `cells` display cells.
std::string Fit(std::string_view text, int cells) {
  std::string out;
  int used = 0;
  for (const widget::Grapheme& g : widget::Segment(text)) {
    // Stops before a grapheme that would cross the edge: a two-cell one with a single cell left is
    // dropped whole.
    if (used + g.width > cells) break;
    used += g.width;
    out.append(text.substr(g.begin, g.end - g.begin));
  }
  return out;
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> FindFolded(std::string_view haystack, std::string_view needle) {
  const auto hay = Folded(haystack);
  const auto pin = Folded(needle);
  if (pin.empty()) return std::pair<std::size_t, std::size_t>{0, 0};
  for (std::size_t i = 0; i + pin.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < pin.size() && hay[i + k].first == pin[k].first) ++k;
    if (k == pin.size()) {
      // The end is where the next code point starts, or the end of the text: "B" in "Añb", whose
      // code points start at 0, 1 and 3, gives [3, 4).
      const std::size_t end = i + k < hay.size() ? hay[i + k].second : haystack.size();
      return std::pair{hay[i].second, end};
    }
  }
  return std::nullopt;
}

int FindOlder(const std::vector<std::string>& entries, std::string_view query, int before) {
  for (int i = std::min(before, static_cast<int>(entries.size())) - 1; i >= 0; --i) {
    if (FindFolded(entries[static_cast<std::size_t>(i)], query)) return i;
  }
  return -1;
}

HistorySearch HistorySearch::Open(const std::vector<std::string>& entries) {
  return HistorySearch{"", static_cast<int>(entries.size()) - 1};
}

HistorySearch::Step HistorySearch::OnKey(const runtime::KeyMsg& key, const std::vector<std::string>& entries) {
  const int newest = static_cast<int>(entries.size());
  const std::string& k = key.key;
  if (k == "enter" || k == "tab") return match >= 0 ? Step::Take : Step::Cancel;
  if (k == "esc" || k == "ctrl+g" || k == "ctrl+c") return Step::Cancel;
  if (k == "ctrl+r") {
    if (match >= 0) {
      const int older = FindOlder(entries, query, match);
      // At the oldest match the shown one stays.
      if (older >= 0) match = older;
    }
  } else if (k == "backspace" || k == "ctrl+h") {
    if (!query.empty()) {
      const auto cells = widget::Segment(query);
      // Removes the whole last grapheme, so a letter goes together with its combining marks.
      query.erase(cells.back().begin);
    }
    // A shorter query may hold in newer entries too, so the search starts over from the newest.
    match = FindOlder(entries, query, newest);
  } else if (!key.text.empty() && !key.alt) {
    query += key.text;
    // The bound is exclusive, so match + 1 tests the shown entry first: with match 5 the search
    // begins at index 5.
    match = FindOlder(entries, query, match >= 0 ? match + 1 : newest);
  }
  return Step::Searching;
}

std::string HistorySearch::View(const std::vector<std::string>& entries, const ui::Styles& s, int width) const {
  const int room = std::max(width - 4, 10);
  std::string out = "  " + s.primary.Render("⌕ history ") + s.text.Render(Fit(query, room - 10)) + "▏";
  out += "\n  ";
  if (match < 0) {
    out += s.muted.Render("no match");
  } else {
    const std::string& entry = entries[static_cast<std::size_t>(match)];
    const std::string first = Fit(entry.substr(0, entry.find('\n')), room);
    // Searched again in the cut first line: a hit further down the entry, or an empty query,
    // leaves the line without a highlight.
    const auto at = FindFolded(first, query);
    if (at && at->second > at->first) {
      out += s.text.Render(first.substr(0, at->first)) +
             s.accent.Bold().Underline().Render(first.substr(at->first, at->second - at->first)) +
             s.text.Render(first.substr(at->second));
    } else {
      out += s.text.Render(first);
    }
  }
  out += "\n  " + s.subtle.Render("enter take  ·  ctrl+r older  ·  esc cancel");
  return out;
}

}  // namespace dovrel::repl
