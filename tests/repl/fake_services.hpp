// In-memory stand-ins for everything the chat screen asks of the outside:
// a scripted chat stream (that may hold its answer open until the test lets
// it go or the turn is cancelled, or throw on the turn's thread), catalogue,
// usage and sign-out, a store in a map (that fails, records its writes and
// moves ids when told), a clipboard that records, a clock that moves only
// when told, and a fixed project file list, an input log in memory; the
// effects on the user's own files are the real ones.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/chat_request.hpp"
#include "repl/services.hpp"

namespace dovrel::repl::testing {

class FakeServices {
 public:
  /// What the fakes hold and record; shared with the functions they hand out.
  struct State {
    std::mutex mu;  // guards the chat fields below, `input_log` and `kept`: other threads reach them
    std::vector<client::Delta> pieces;  // the answer, piece by piece
    bool held = false;                  // after `pieces` the stream waits for Release or its turn's end
    std::vector<client::Delta> tail;    // what follows once a held stream is let go
    client::ChatResult result;          // how every stream ends
    std::string throws;                 // set: every stream throws this instead of answering
    std::vector<std::vector<api::Message>> requests;
    std::vector<std::string> aliases;     // the model each request named
    std::vector<client::Pacing> pacings;  // how each request was to be read
    std::condition_variable released;     // wakes a held stream

    std::map<std::string, history::Session> saved;
    std::vector<history::Session> writes;      // every write that got through, in order
    std::optional<Error> save_error;           // every save fails with it while set
    std::map<std::string, std::string> moves;  // id -> the id a save of it goes to instead
    std::vector<history::Session> listed;      // newest first, as the store lists them
    std::optional<Error> list_error;
    std::vector<std::string> too_large;  // file names a listing skipped for their size
    int listings_asked = 0;
    std::vector<std::string> loads;  // the ids loaded, in order
    int ids = 0;

    Result<std::vector<api::Model>> catalogue = Fail("no catalogue here");
    Result<api::Usage> usage = Fail("no usage here");
    Result<> logout;
    int logouts = 0;

    std::vector<std::string> copied;
    std::optional<Error> copy_error;
    bool terminal_copies = false;  // standard output is a terminal that may take OSC 52

    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::string> files;
    std::vector<std::string> listings;                              // the folders listed, in order
    std::vector<std::string> walks_ahead;                           // the folders walked ahead, in order
    bool settled = true;                                            // false: walks ahead find a folder just changed
    int checks = 0;                                                 // walks ahead checked on an "@"
    std::vector<std::string> input_log;                             // the inputs of earlier runs
    std::vector<std::string> kept;                                  // every input kept for later runs, in order
    std::vector<std::string> edited;                                // every text opened in the editor
    std::function<Result<std::string>(const std::string&)> editor;  // what the editor does; unset: it fails
  };

  /// Answers every chat request with `pieces`, then `result`.
  void Answer(const std::vector<std::string>& pieces, client::ChatResult result = {}) {
    std::vector<client::Delta> deltas;
    for (const std::string& piece : pieces) deltas.push_back({piece, ""});
    AnswerDeltas(std::move(deltas), std::move(result));
  }
  /// The same with pieces that carry reasoning text.
  void AnswerDeltas(std::vector<client::Delta> pieces, client::ChatResult result = {}) {
    const std::lock_guard lock(state_->mu);
    state_->pieces = std::move(pieces);
    state_->held = false;
    state_->tail.clear();
    state_->result = std::move(result);
    state_->throws.clear();
  }
  /// Answers every chat request with `head`, then holds the answer open
  /// until `Release` (then `tail` and `result` follow) or until the turn is
  /// cancelled (it ends with the cancellation, as the real stream does).
  void Hold(const std::vector<std::string>& head, const std::vector<std::string>& tail = {},
            client::ChatResult result = {}) {
    Answer(head, std::move(result));
    const std::lock_guard lock(state_->mu);
    state_->held = true;
    for (const std::string& piece : tail) state_->tail.push_back({piece, ""});
  }
  /// Lets a held answer go on.
  void Release() {
    {
      const std::lock_guard lock(state_->mu);
      state_->held = false;
    }
    state_->released.notify_all();
  }
  /// Every chat request throws `what` on the turn's thread.
  void Throw(std::string what) {
    const std::lock_guard lock(state_->mu);
    state_->throws = std::move(what);
  }
  std::vector<std::string> Aliases() const {
    const std::lock_guard lock(state_->mu);
    return state_->aliases;
  }
  std::vector<std::vector<api::Message>> Requests() const {
    const std::lock_guard lock(state_->mu);
    return state_->requests;
  }
  State& SharedState() { return *state_; }

  Services Make() const {
    Services out;
    out.chat_stream = [s = state_](const Context& ctx, const std::string& body, const client::Pacing& pacing,
                                   const client::DeltaFn& on_delta) {
      // A body that does not decode leaves no request behind, and the test
      // that counts them fails.
      auto request = api::Decode<client::ChatRequest>(body);
      std::vector<client::Delta> pieces;
      std::vector<client::Delta> tail;
      client::ChatResult result;
      std::string throws;
      {
        const std::lock_guard lock(s->mu);
        if (request) {
          s->requests.push_back(std::move(request->messages));
          s->aliases.push_back(std::move(request->model));
        }
        s->pacings.push_back(pacing);
        pieces = s->pieces;
        tail = s->tail;
        result = s->result;
        throws = s->throws;
      }
      if (!throws.empty()) throw std::runtime_error(throws);
      for (const auto& piece : pieces) on_delta(piece);
      if (!AwaitRelease(s, ctx)) {
        client::ChatResult cancelled;
        cancelled.err = ctx.Err();
        return cancelled;
      }
      for (const auto& piece : tail) on_delta(piece);
      return result;
    };
    out.models = [s = state_](const Context&) { return s->catalogue; };
    out.usage = [s = state_](const Context&) { return s->usage; };
    out.logout = [s = state_](const Context&) {
      ++s->logouts;
      return s->logout;
    };
    out.store.save = [s = state_](history::Session& session) -> Result<> {
      // Like the store, a moved conversation follows its new id also when the write fails.
      if (auto moved = s->moves.find(session.id); moved != s->moves.end()) session.id = moved->second;
      if (s->save_error) return Fail(*s->save_error);
      s->saved[session.id] = session;
      s->writes.push_back(session);
      return {};
    };
    out.store.summaries = [s = state_]() -> Result<history::Listing> {
      ++s->listings_asked;
      if (s->list_error) return Fail(*s->list_error);
      history::Listing listing{.conversations = {}, .too_large = s->too_large};
      for (const history::Session& c : s->listed) listing.conversations.push_back(history::Summarize(c));
      return listing;
    };
    out.store.load = [s = state_](std::string_view id) -> Result<history::Session> {
      s->loads.emplace_back(id);
      for (const history::Session& c : s->listed) {
        if (c.id == id) return c;
      }
      return Fail(fmt::format("no saved conversation \"{}\"", id));
    };
    out.store.new_id = [s = state_] { return fmt::format("chat-{}", ++s->ids); };
    out.copy = [s = state_](std::string_view text) -> Result<> {
      if (s->copy_error) return Fail(*s->copy_error);
      s->copied.emplace_back(text);
      return {};
    };
    out.terminal_copy = [s = state_](std::string_view text) -> std::optional<std::string> {
      if (!s->terminal_copies) return std::nullopt;
      return "osc52:" + std::string(text);
    };
    out.now = [s = state_] { return s->now; };
    out.files = [s = state_](std::string_view root) {
      s->listings.emplace_back(root);
      return s->files;
    };
    // The folder "changes" when `files` does; a walk ahead sees it as it is then.
    out.walk_ahead = [s = state_](std::string_view root) {
      s->walks_ahead.emplace_back(root);
      return s->settled ? WalkAhead{.files = s->files, .folders = {}, .links = {}, .settled = true}
                        : WalkAhead{.files = {}, .folders = {}, .links = {}, .settled = false};
    };
    out.still_current = [s = state_](const WalkAhead& walk) {
      ++s->checks;
      return walk.settled && walk.files == s->files;
    };
    // Settings, exports and the browser are the real ones: the tests that
    // use them run in a throw-away home and read what they wrote.
    out.local = RealLocalEffects();
    out.edit = [s = state_](const std::string& text) -> Result<std::string> {
      s->edited.push_back(text);
      if (!s->editor) return Fail("vi exited with status 1");
      return s->editor(text);
    };
    out.input_log = [s = state_] {
      const std::lock_guard lock(s->mu);
      return s->input_log;
    };
    out.keep_input = [s = state_](std::string entry) {
      const std::lock_guard lock(s->mu);
      s->kept.push_back(std::move(entry));
    };
    return out;
  }

 private:
  /// Waits while the stream is held: true once it is let go (or after ten
  /// seconds, so a test that forgets does not hang), false when `ctx` ended first.
  static bool AwaitRelease(const std::shared_ptr<State>& s, const Context& ctx) {
    const int woken = ctx.OnDone([s] {
      const std::lock_guard lock(s->mu);
      s->released.notify_all();
    });
    bool let_go = false;
    {
      std::unique_lock lock(s->mu);
      s->released.wait_for(lock, std::chrono::seconds(10), [&] { return !s->held || ctx.Done(); });
      let_go = !ctx.Done();
    }
    ctx.RemoveOnDone(woken);
    return let_go;
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace dovrel::repl::testing
