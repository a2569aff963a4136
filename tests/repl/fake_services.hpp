// In-memory stand-ins for everything the chat screen asks of the outside:
// a scripted chat stream, catalogue, usage and sign-out, a store in a map
// (that fails, records its writes and moves ids when told), a clipboard
// that records, a clock that moves only when told, and a fixed project
// file list, and an input log in memory.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "repl/services.hpp"

namespace dovrel::repl::testing {

class FakeServices {
 public:
  /// What the fakes hold and record; shared with the functions they hand out.
  struct State {
    std::mutex mu;                    // the chat stream runs on the turn's thread
    std::vector<client::Delta> pieces;  // the answer, piece by piece
    client::ChatResult result;        // how every stream ends
    std::vector<std::vector<api::Message>> requests;
    std::vector<std::string> aliases;  // the model each request named

    std::map<std::string, history::Session> saved;
    std::vector<history::Session> writes;      // every write that got through, in order
    std::optional<Error> save_error;           // every save fails with it while set
    std::map<std::string, std::string> moves;  // id -> the id a save of it goes to instead
    std::vector<history::Session> listed;      // newest first, as the store lists them
    std::optional<Error> list_error;
    std::vector<int> list_limits;  // the limit of every listing asked for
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
    std::vector<std::string> listings;  // the folders listed, in order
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
    state_->result = std::move(result);
  }
  std::vector<std::string> Aliases() const {
    const std::lock_guard lock(state_->mu);
    return state_->aliases;
  }
  std::vector<std::vector<api::Message>> Requests() const {
    const std::lock_guard lock(state_->mu);
    return state_->requests;
  }
  State& state() { return *state_; }

  Services Make() const {
    Services out;
    out.ChatStream = [s = state_](const Context&, std::string_view alias, const std::vector<api::Message>& request,
                                  const client::DeltaFn& on_delta) {
      std::vector<client::Delta> pieces;
      client::ChatResult result;
      {
        const std::lock_guard lock(s->mu);
        s->requests.push_back(request);
        s->aliases.emplace_back(alias);
        pieces = s->pieces;
        result = s->result;
      }
      for (const auto& piece : pieces) on_delta(piece);
      return result;
    };
    out.Models = [s = state_](const Context&) { return s->catalogue; };
    out.Usage = [s = state_](const Context&) { return s->usage; };
    out.Logout = [s = state_](const Context&) {
      ++s->logouts;
      return s->logout;
    };
    out.Save = [s = state_](history::Session& session) -> Result<> {
      // Like the store, a moved conversation follows its new id also when the write fails.
      if (auto moved = s->moves.find(session.ID); moved != s->moves.end()) session.ID = moved->second;
      if (s->save_error) return Fail(*s->save_error);
      s->saved[session.ID] = session;
      s->writes.push_back(session);
      return {};
    };
    out.List = [s = state_](int limit) -> Result<std::vector<history::Session>> {
      s->list_limits.push_back(limit);
      if (s->list_error) return Fail(*s->list_error);
      std::vector<history::Session> newest = s->listed;
      if (limit > 0 && newest.size() > static_cast<size_t>(limit)) newest.resize(limit);
      return newest;
    };
    out.NewID = [s = state_] { return fmt::format("chat-{}", ++s->ids); };
    out.Copy = [s = state_](std::string_view text) -> Result<> {
      if (s->copy_error) return Fail(*s->copy_error);
      s->copied.emplace_back(text);
      return {};
    };
    out.TerminalCopy = [s = state_](std::string_view text) -> std::optional<std::string> {
      if (!s->terminal_copies) return std::nullopt;
      return "osc52:" + std::string(text);
    };
    out.Now = [s = state_] { return s->now; };
    out.Edit = [s = state_](const std::string& text) -> Result<std::string> {
      s->edited.push_back(text);
      if (!s->editor) return Fail("vi exited with status 1");
      return s->editor(text);
    };
    out.Files = [s = state_](std::string_view root) {
      s->listings.emplace_back(root);
      return s->files;
    };
    out.InputLog = [s = state_] {
      const std::lock_guard lock(s->mu);
      return s->input_log;
    };
    out.KeepInput = [s = state_](std::string entry) {
      const std::lock_guard lock(s->mu);
      s->kept.push_back(std::move(entry));
    };
    return out;
  }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace dovrel::repl::testing
