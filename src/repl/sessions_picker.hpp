// The conversation picker of /sessions, a part of the chat screen with its
// own keys: the listing is read off the update loop (from the index, so it
// costs the same with ten conversations or ten thousand) and the picker
// opens at once, saying it is reading; typing filters the rows by title and
// by what was said, case-insensitive, the matching line shown under a row.
// The text to search is read in the background when the first key is typed;
// until it is there, titles alone are filtered. Every filter runs in the
// background too, and an answer for a query the user has typed past is
// dropped. Choosing a row reads that conversation, again off the loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "history/history.hpp"
#include "history/search.hpp"
#include "repl/menu.hpp"
#include "repl/services.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

using Corpus = std::vector<history::Searchable>;  // in the listing's order

/// The saved conversations, read for the picker opened as `opening`.
struct SessionsListedMsg {
  std::uint64_t opening = 0;
  std::shared_ptr<const history::Listing> listing;
  std::optional<Error> err;
};

/// The text of the listed conversations, for filtering.
struct SessionsCorpusMsg {
  std::uint64_t opening = 0;
  std::shared_ptr<const Corpus> corpus;
};

/// A row of a filtered listing: the conversation's place in the listing and
/// the line that matched ("" when the title did).
struct SessionHit {
  std::size_t index = 0;
  std::string line;
};

/// What a filter found for `query`.
struct SessionsFilteredMsg {
  std::uint64_t opening = 0;
  std::string query;
  bool with_text = false;  // filtered with the corpus, not titles alone
  std::shared_ptr<const std::vector<SessionHit>> hits;
};

/// The conversation chosen in the picker, read whole; the screen takes its
/// messages when it handles this.
struct SessionLoadedMsg {
  std::shared_ptr<history::Session> session;
  std::optional<Error> err;
};

/// The rows of `listing` that `query` matches, newest first: titles alone
/// without a corpus. An empty query matches the `limit` newest.
std::vector<SessionHit> FilterSessions(const history::Listing& listing, const Corpus* corpus, std::string_view query,
                                       std::size_t limit);

struct SessionsPicker {
  /// What a key or a message leaves for the screen.
  struct Outcome {
    bool closed = false;                // the input takes the focus back
    std::optional<std::string> notice;  // a styled notice line
    runtime::Cmd cmd;
    std::shared_ptr<history::Session> resume;  // the chosen conversation, read: the screen goes on with it
  };

  /// Opens the picker and starts reading the listing.
  runtime::Cmd Open(const Services& services);
  bool IsOpen() const { return open; }

  Outcome OnListed(const SessionsListedMsg& msg, const ui::Styles& s);
  Outcome OnKey(const runtime::KeyMsg& key, const Services& services);
  /// The chosen conversation was read, or why it could not be.
  static Outcome OnLoaded(const SessionLoadedMsg& loaded, const ui::Styles& s);
  runtime::Cmd OnCorpus(const SessionsCorpusMsg& msg, const Services& services);
  void OnFiltered(const SessionsFilteredMsg& msg);

  /// The picker's card; `current` is the id of the conversation on the screen.
  std::string View(const ui::Styles& s, int width, int height, std::string_view current) const;
  /// The rows the card shows, as a menu.
  Menu Rows(const ui::Styles& s, std::string_view current) const;

  bool open = false;
  std::uint64_t opening = 0;                        // which opening the background answers belong to
  std::shared_ptr<const history::Listing> listing;  // null while it is read
  std::shared_ptr<const Corpus> corpus;             // null until read
  bool corpus_asked = false;
  std::string query;
  std::vector<SessionHit> hits;  // the rows shown
  std::size_t cursor = 0;
  std::set<std::string, std::less<>> told_too_large;  // files already named in a notice

 private:
  runtime::Cmd Refilter(const Services& services);
};

}  // namespace dovrel::repl
