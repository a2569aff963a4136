// Taking the conversation back to one of its requests and trying it another
// way: "/rewind", or esc twice on an empty, idle input, lists the requests
// newest first; the chosen one goes into the input, and when a request is
// sent from there, the messages from that request on are left out and the
// conversation goes on as a new one (its own id, file and title). The file
// of the conversation it came from is never written again by this.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.hpp"
#include "repl/conversation.hpp"
#include "repl/menu.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"
#include "widget/input.hpp"

namespace dovrel::repl {

/// Two esc presses closer than this open the picker.
inline constexpr std::chrono::milliseconds kRewindEscWindow{500};

/// Puts a request's `content` into `input` as it was written: its words,
/// and each pasted text as a chip again where its label stands (files come
/// again from their `@path` words when it is sent).
void PutRequest(std::string_view content, widget::Input& input);

struct Rewind {
  using Clock = std::chrono::steady_clock;

  /// esc on an empty, idle input at `now`: true when it is the second
  /// within kRewindEscWindow (the next one then starts afresh).
  bool OnEsc(Clock::time_point now);
  /// Any other key: the next esc is a first one.
  void Disarm() { esc_at_ = {}; }

  /// A request of `chat` was sent at `now`: its row says how long ago.
  void Sent(const Conversation& chat, Clock::time_point now);
  /// `chat` was read from a file last saved at `saved`: its requests are
  /// at least that old.
  void Resumed(const Conversation& chat, history::Time saved);

  /// The picker of `chat`'s requests, newest first, with their ages at
  /// `now`; no rows when it has none.
  Menu Picker(const Conversation& chat, Clock::time_point now);
  /// A row of the picker was chosen: its request goes into `input` and the
  /// rewind waits for the next request. False (nothing changed) when the
  /// conversation is no longer the one the picker showed.
  bool Choose(const MenuItem& row, const Conversation& chat, widget::Input& input);
  /// Before a request of `chat` goes out: when a rewind waits for it, the
  /// messages from the chosen request on leave `chat`, which becomes a new
  /// conversation under `new_id()`. Returns the id it came from; nullopt when
  /// nothing waited (or the conversation changed since, which drops it).
  std::optional<std::string> Fork(Conversation& chat, const std::function<std::string()>& new_id);
  /// ctrl+c: drops a waiting rewind; true when one waited.
  bool Cancel(const Conversation& chat);
  /// The line above the input while a rewind waits for `chat`; "" otherwise.
  std::string View(const Conversation& chat, const ui::Styles& s, int width) const;

 private:
  /// Where a conversation stood: rows and rewinds hold only while it still does.
  struct Mark {
    std::string session_id;
    std::size_t messages = 0;
    bool Holds(const Conversation& chat) const {
      return chat.session_id == session_id && chat.history.size() == messages;
    }
  };
  /// A rewind chosen and not sent yet: the messages before `keep` stay.
  struct Point {
    Mark at;
    std::size_t keep = 0;
    std::size_t request = 0;  // its number among the requests, from 1
    std::size_t requests = 0;
  };
  /// When one request of the conversation was made, told by its text.
  struct Stamp {
    std::size_t text = 0;  // the request's hash
    std::optional<Clock::time_point> sent;
    std::optional<history::Time> saved;
  };

  /// The stamp of the `n`th request, with `content`, when it is that one's.
  const Stamp* StampOf(std::size_t n, std::string_view content) const;
  std::string Age(const Stamp* stamp, Clock::time_point now) const;

  Clock::time_point esc_at_{};
  std::vector<Stamp> stamps_;  // one per request of the conversation, in order
  std::optional<Mark> offered_;
  std::optional<Point> pending_;
};

/// The undo journal of conversation `from` copied to `to`, off the loop:
/// the files still hold what its applies wrote, so /undo goes on reverting
/// them in the rewound conversation. Nothing when `from` has none.
runtime::Cmd CarryJournal(std::string from, std::string to);

}  // namespace dovrel::repl
