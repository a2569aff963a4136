/*
 * Runs the picker as a small state machine: the methods change its fields on the update loop,
 * while reading and most filtering happen in returned commands whose results come back as
 * messages. Open starts the listing, OnListed shows it, and typed keys go through Refilter, whose
 * answers arrive in OnCorpus and OnFiltered. Commands hold shared pointers to constant data and
 * copies of the query, not the picker itself. The number in `opening` ties listing, corpus and
 * filter answers to the picker that asked, and the hits are indexes into that same listing.
 */
#include "repl/sessions_picker.hpp"

#include <fmt/format.h>

#include <utility>

#include "repl/display.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr std::size_t kNewest = 30;    // rows without a filter
constexpr std::size_t kMatches = 200;  // rows a filter shows at most

// `text` without its last character (UTF-8: its continuation bytes too).
void DropLastCharacter(std::string& text) {
  // Bytes of the form 10xxxxxx continue a character, so popping goes on until its first byte is
  // gone: for "é" (C3 A9), A9 masks to 80 and the loop continues, C3 masks to C0 and it stops.
  // Empty text stays empty.
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) return;
  }
}

// Loads the conversations whole, one after another, which is why it runs in a command. Each one
// adds exactly one entry, even when its load fails, because FilterSessions pairs corpus and
// listing by index.
Corpus ReadCorpus(const history::Listing& listing, const decltype(ConversationStore::load)& load) {
  Corpus out;
  out.reserve(listing.conversations.size());
  for (const history::Summary& c : listing.conversations) {
    auto s = load(c.id);
    // Gone since the listing: its place stays, with the title alone.
    out.push_back(
        s ? history::MakeSearchable(*s)
          : history::Searchable{.id = c.id, .folded_title = history::Fold(c.title), .text = {}, .folded_text = {}});
  }
  return out;
}

}  // namespace

// Scans in listing order and stops at `limit`, so the hits kept are the first that match. The
// query is folded once here; the corpus entries were folded when they were built.
std::vector<SessionHit> FilterSessions(const history::Listing& listing, const Corpus* corpus, std::string_view query,
                                       std::size_t limit) {
  const std::string folded = history::Fold(query);
  std::vector<SessionHit> hits;
  const auto& all = listing.conversations;
  for (std::size_t i = 0; i < all.size() && hits.size() < limit; ++i) {
    // A conversation without a corpus entry is still matched by its title.
    if (corpus != nullptr && i < corpus->size()) {
      if (auto line = history::MatchLine((*corpus)[i], folded)) hits.push_back({i, std::move(*line)});
    } else if (history::TitleMatches(all[i], folded)) {
      hits.push_back({i, ""});
    }
  }
  return hits;
}

// Replaces the whole state but carries two fields over: `opening` goes up by one, so answers for
// an earlier opening no longer match, and `told_too_large` is kept so that a file is named in a
// notice only once.
runtime::Cmd SessionsPicker::Open(const Services& services) {
  *this = SessionsPicker{.open = true,
                         .opening = opening + 1,
                         .listing = nullptr,
                         .corpus = nullptr,
                         .corpus_asked = false,
                         .query = {},
                         .hits = {},
                         .cursor = 0,
                         .told_too_large = std::move(told_too_large)};
  // Captures the number already raised above, and a copy of the function, so the command needs
  // neither the picker nor the services.
  return [summaries = services.store.summaries, opening = opening]() -> runtime::Msg {
    auto listed = summaries();
    if (!listed) return SessionsListedMsg{.opening = opening, .listing = nullptr, .err = listed.error()};
    return SessionsListedMsg{
        .opening = opening, .listing = std::make_shared<const history::Listing>(std::move(*listed)), .err = {}};
  };
}

SessionsPicker::Outcome SessionsPicker::OnListed(const SessionsListedMsg& msg, const ui::Styles& s) {
  // If opening 3 was closed and the picker opened again as 4, a late listing for 3 ends here.
  if (!open || msg.opening != opening) return {};
  if (msg.err) {
    open = false;
    return {.closed = true, .notice = ErrorNotice(*msg.err, s), .cmd = {}, .resume = nullptr};
  }
  listing = msg.listing;
  std::vector<std::string> untold;
  for (const std::string& name : listing->too_large) {
    // The insert reports true only for a name not seen before, so a reopened picker stays quiet
    // about files it has told of.
    if (told_too_large.insert(name).second) untold.push_back(name);
  }
  std::optional<std::string> notice;
  if (!untold.empty()) notice = s.warning.Render(style::Sanitize(history::TooLargeNote(untold), false));
  if (listing->conversations.empty()) {
    open = false;
    // The note on files that are too large wins over the plain one, since it may explain why
    // nothing is listed.
    return {.closed = true,
            .notice = notice ? notice : s.muted.Render("no saved conversations yet"),
            .cmd = {},
            .resume = nullptr};
  }
  // Keys typed while it was read already count: titles first, the rest follows.
  hits = FilterSessions(*listing, nullptr, query, query.empty() ? kNewest : kMatches);
  return {.closed = false, .notice = std::move(notice), .cmd = {}, .resume = nullptr};
}

SessionsPicker::Outcome SessionsPicker::OnLoaded(const SessionLoadedMsg& loaded, const ui::Styles& s) {
  // `closed` stays false on both paths: choosing the row already closed the picker and reported
  // it.
  if (loaded.err) return {.closed = false, .notice = ErrorNotice(*loaded.err, s), .cmd = {}, .resume = nullptr};
  return {.closed = false, .notice = std::nullopt, .cmd = {}, .resume = loaded.session};
}

// The order of the tests matters: keys with a list meaning are taken first, and what remains is
// added to the query if it carries text.
SessionsPicker::Outcome SessionsPicker::OnKey(const runtime::KeyMsg& key, const Services& services) {
  const std::string& k = key.key;
  const int n = static_cast<int>(hits.size());
  const auto move_to = [&](int row) {
    // Wraps at both ends. C++ keeps the sign of the dividend, hence the added n: with 5 rows, row
    // -1 gives 4 and row 5 gives 0. Without rows the cursor stays put, which also avoids a
    // division by zero.
    if (n > 0) cursor = static_cast<std::size_t>((row % n + n) % n);
    return Outcome{};
  };
  // j, k and q keep their list meaning until a filter has begun.
  const bool filtering = !query.empty();
  if (k == "down" || k == "tab" || (k == "j" && !filtering)) return move_to(static_cast<int>(cursor) + 1);
  if (k == "up" || k == "shift+tab" || (k == "k" && !filtering)) return move_to(static_cast<int>(cursor) - 1);
  if (k == "home" || k == "pgup") return move_to(0);
  if (k == "end" || k == "pgdown") return move_to(n - 1);
  if (k == "esc" || k == "left" || k == "ctrl+c" || (k == "q" && !filtering)) {
    open = false;
    return {.closed = true, .notice = std::nullopt, .cmd = {}, .resume = nullptr};
  }
  if (k == "enter" || k == "right") {
    // While the listing is read, or when nothing matches, the key does nothing and the picker
    // stays open.
    if (!listing || hits.empty()) return {};
    open = false;
    // Resolved from the rows on the screen, even if a newer filter is still running; the id is
    // copied because the command outlives this call.
    const std::string id = listing->conversations[hits[cursor].index].id;
    return {.closed = true,
            .notice = std::nullopt,
            .cmd = [load = services.store.load, id]() -> runtime::Msg {
              auto s = load(id);
              if (!s) return SessionLoadedMsg{.session = nullptr, .err = s.error()};
              return SessionLoadedMsg{.session = std::make_shared<history::Session>(std::move(*s)), .err = {}};
            },
            .resume = nullptr};
  }
  if (k == "backspace" && filtering) {
    DropLastCharacter(query);
    return {.closed = false, .notice = std::nullopt, .cmd = Refilter(services), .resume = nullptr};
  }
  if (!key.text.empty() && !key.alt) {
    query += key.text;
    return {.closed = false, .notice = std::nullopt, .cmd = Refilter(services), .resume = nullptr};
  }
  return {};
}

// Gives one command or two: the first filter key asks for the corpus and filters by titles
// meanwhile, later keys only filter.
runtime::Cmd SessionsPicker::Refilter(const Services& services) {
  if (!listing) return {};  // applied once the listing is there
  std::vector<runtime::Cmd> cmds;
  if (!corpus_asked && !query.empty()) {
    // Set before the read has finished, so further keys do not start a second one; only Open
    // clears it.
    corpus_asked = true;
    cmds.push_back([listing = listing, load = services.store.load, opening = opening]() -> runtime::Msg {
      return SessionsCorpusMsg{.opening = opening,
                               .corpus = std::make_shared<const Corpus>(ReadCorpus(*listing, load))};
    });
  }
  // The query and the corpus pointer are copied as they are now, so typing on does not change a
  // filter under way; OnFiltered compares them with the current state.
  cmds.push_back([listing = listing, corpus = corpus, query = query, opening = opening]() -> runtime::Msg {
    auto found = FilterSessions(*listing, corpus.get(), query, query.empty() ? kNewest : kMatches);
    return SessionsFilteredMsg{.opening = opening,
                               .query = query,
                               .with_text = corpus != nullptr,
                               .hits = std::make_shared<const std::vector<SessionHit>>(std::move(found))};
  });
  return cmds.size() == 1 ? std::move(cmds.front()) : runtime::Batch(std::move(cmds));
}

runtime::Cmd SessionsPicker::OnCorpus(const SessionsCorpusMsg& msg, const Services& services) {
  if (!open || msg.opening != opening) return {};
  corpus = msg.corpus;
  // What was filtered by titles alone is filtered again with the text.
  return Refilter(services);
}

void SessionsPicker::OnFiltered(const SessionsFilteredMsg& msg) {
  // A filter for an earlier query, or without the text that has arrived since, is stale.
  if (!open || msg.opening != opening || msg.query != query || (corpus && !msg.with_text)) return;
  hits = *msg.hits;
  // The new rows may be fewer than the old, so the old cursor could point past their end.
  cursor = 0;
}

Menu SessionsPicker::Rows(const ui::Styles& s, std::string_view current) const {
  Menu menu{.title = "Resume a conversation", .items = {}, .cursor = cursor, .purpose = PickCommand{}};
  if (!listing) return menu;
  for (const SessionHit& hit : hits) {
    // The index is valid because Open clears the hits and the listing together and OnFiltered
    // takes only answers for this opening.
    const history::Summary& c = listing->conversations[hit.index];
    MenuItem row;
    row.label = style::Sanitize(c.title, false);
    row.desc = style::Sanitize(fmt::format("{} msgs · {} · {}", c.messages, c.model, history::Ago(c.updated)), false);
    row.value = c.id;
    row.detail = style::Sanitize(hit.line, false);
    if (c.id == current) {
      row.badge = "● current";
      row.badge_style = s.success;
    }
    menu.items.push_back(std::move(row));
  }
  return menu;
}

std::string SessionsPicker::View(const ui::Styles& s, int width, int height, std::string_view current) const {
  Menu menu = Rows(s, current);
  // A row that cannot be chosen: no cursor on it.
  const auto say = [&menu](std::string label) {
    menu.items.push_back(MenuItem{
        .label = std::move(label), .desc = "", .badge = "", .badge_style = {}, .dim = true, .value = "", .detail = ""});
    // The largest size_t, which equals no row's index.
    menu.cursor = static_cast<std::size_t>(-1);
  };
  if (!listing) {
    say("reading saved conversations…");
  } else if (menu.items.empty()) {
    say("no conversation matches");
  }
  std::string hint;
  if (!query.empty()) {
    // Counts the rows kept, so it does not go above kMatches: 200 may stand for more matches.
    hint = s.muted.Render("filter: ") + s.text.Render(style::Sanitize(query, false)) +
           s.subtle.Render(hits.empty() ? "" : fmt::format("  ·  {} found", hits.size()));
  }
  return MenuCard(menu, s, width, height, hint);
}

}  // namespace dovrel::repl
