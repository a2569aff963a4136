/*
 * Finds conversations by substring search over case-folded copies of their text. MakeSearchable
 * folds each conversation once, so a later MatchLine costs only a search. The query has to go
 * through the same Fold first, or a capital in it would match nothing. MatchLine searches the
 * folded text but returns the line from the unfolded one, and the line number ties the two
 * together.
 */
#include "history/search.hpp"

#include <utf8proc.h>

#include <algorithm>

#include "core/utf8.hpp"

namespace dovrel::history {

namespace {

// Line `n` (0-based) of `text`.
std::string_view LineAt(std::string_view text, std::size_t n) {
  std::size_t from = 0;
  for (; n > 0; --n) {
    const std::size_t nl = text.find('\n', from);
    if (nl == std::string_view::npos) return {};
    from = nl + 1;
  }
  const std::size_t end = text.find('\n', from);
  return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

std::string Collapsed(std::string_view line) {
  std::string out;
  bool space = false;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      // Leading blanks are dropped because nothing is out yet, trailing ones because the space is
      // written only before a next character: "  a \t b " gives "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string Fold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {  // the common case, without a table look-up
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = Utf8SequenceLength(text, i, cp);
    if (n == 0) {  // a stray byte stays as it is
      out += text[i++];
      continue;
    }
    // The lower case may take fewer or more bytes (the three-byte Kelvin sign becomes a one-byte
    // k), so byte offsets do not carry over to the unfolded text.
    AppendUtf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    i += n;
  }
  return out;
}

Searchable MakeSearchable(const Session& s) {
  Searchable out;
  out.id = s.id;
  out.folded_title = Fold(s.title);
  std::size_t size = 0;
  for (const api::Message& m : s.messages) size += m.content.size() + 1;
  out.text.reserve(size);
  for (const api::Message& m : s.messages) {
    out.text += m.content;
    // The break also keeps a query without one from matching across two messages.
    out.text += '\n';
  }
  out.folded_text = Fold(out.text);
  return out;
}

std::optional<std::string> MatchLine(const Searchable& c, std::string_view folded_query) {
  // An empty query is found at position 0 of the title, so it matches here.
  if (c.folded_title.find(folded_query) != std::string::npos) return std::string();
  const std::size_t at = c.folded_text.find(folded_query);
  if (at == std::string::npos) return std::nullopt;
  // Folding keeps line breaks where they were, so the line number carries over.
  const auto line = static_cast<std::size_t>(
      std::count(c.folded_text.begin(), c.folded_text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  return Collapsed(LineAt(c.text, line));
}

bool TitleMatches(const Summary& c, std::string_view folded_query) {
  return Fold(c.title).find(folded_query) != std::string::npos;
}

}  // namespace dovrel::history
