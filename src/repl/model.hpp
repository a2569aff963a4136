// The chat screen. One `Model` lives for one run of the screen and is
// touched only on the runtime's update loop: keys, sizes, ticks and the
// results of background work all arrive in `Update` one at a time, so
// nothing here is locked. Background tasks get copies of what they need and
// answer with one message (a turn's stream with one per piece of the
// answer, then its end).
//
// The screen composes parts that own their state and handlers (the README's
// "Layout of the source" lists them), each handed only what it works on.
// Here are the routing of messages (update.cpp) and keys (keys.cpp), the
// live region joined from the parts' views (view.cpp), a turn from submit
// to end (turn.cpp) and what joins the parts (model.cpp); the slash
// commands are functions of the screen (commands*.cpp, cards.cpp,
// sessions.cpp, pickers.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "repl/accounting.hpp"
#include "repl/compaction.hpp"
#include "repl/conversation.hpp"
#include "repl/display.hpp"
#include "repl/input_box.hpp"
#include "repl/menu.hpp"
#include "repl/messages.hpp"
#include "repl/palette.hpp"
#include "repl/plain.hpp"
#include "repl/proposals.hpp"
#include "repl/repl.hpp"
#include "repl/rewind.hpp"
#include "repl/save_queue.hpp"
#include "repl/sessions_picker.hpp"
#include "repl/turn.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"
#include "widget/input.hpp"

namespace dovrel::repl {

struct Model final : runtime::Model {
  /// The input widget configured for chat, a new conversation id, the usage
  /// of the options, the styles of the options.
  Model(Context ctx, Options opt);
  /// Cancels a turn still streaming. Its task holds copies only and ends on its own.
  ~Model() override;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // --- Runtime entry points (update.cpp, view.cpp) --------------------------
  runtime::Cmd Init() override;
  runtime::Cmd Update(const runtime::Msg& msg) override;
  /// The live region as the state describes it: drawing changes nothing
  /// and reads no clock (the time is `display.now`).
  std::string View() const override;

  // --- What the parts and the commands share (model.cpp, keys.cpp, turn.cpp) --
  runtime::Cmd OnKey(const runtime::KeyMsg& key);
  void SetStyles(ui::Styles styles);
  /// Opens `m` in place of the input box; an empty menu only says so.
  void OpenMenu(Menu m);
  /// Runs one command line ("/name argument").
  runtime::Cmd Command(std::string_view line);
  runtime::Cmd Submit();
  /// Submits `text` as if typed and entered now, leaving the input as it is.
  runtime::Cmd SubmitText(std::string text, std::vector<widget::PastedText> pasted = {});
  /// The request's files are in: sends it, unless it is too long for the context.
  runtime::Cmd OnAttached(const AttachedMsg& attached);
  /// Echoes the request with its attachments and starts the turn.
  runtime::Cmd Send(Request req);
  /// Makes `saved` the current conversation; prints its last answer above.
  runtime::Cmd Resume(history::Session saved);
  /// Makes `alias` the active model when the catalogue allows it; the
  /// command saves it in the settings.
  runtime::Cmd SwitchModel(std::string_view alias);
  /// Queues the conversation and writes the queue off the loop.
  [[nodiscard]] runtime::Cmd Save(int new_turns = 1);
  /// At the end of the run: a turn that it cut off keeps what had arrived,
  /// and what is still queued is written (inputs kept for later runs too);
  /// the error naming the answers that are lost when that fails.
  std::optional<Error> SaveAtExit();
  /// The status line: model, plan, credits, tokens, gauge, keys and folder.
  std::string StatusBar() const;

  // --- State -----------------------------------------------------------------
  Context ctx;  // the run's context; parent of every request
  Options opt;
  Display display;  // size, styles, renderer, clock and frames
  widget::Input input;
  Conversation chat;
  Typing typing;  // the history and its search, typing ahead, the keys that wait for a second
  Menus menus;
  SessionsPicker sessions;
  Palette palette;
  Turn turn;  // the request, its streamed answer and the rate-limit wait
  SaveQueue saves;
  Compaction compaction;
  Proposals proposals;
  Accounting account;  // usage, the tokens counted, the context gauge
  Rewind rewind;       // /rewind and esc esc: back to an earlier request, as a new conversation
  Plain plain;         // plain mode: lines appended, numbered menus (the plain setting)
  std::string notice;  // one styled line; empty for none

 private:
  runtime::Cmd OnDone(const DoneMsg& done);
  runtime::Cmd OnModels(const ModelsMsg& catalogue);
  /// What the conversation picker leaves for the screen.
  runtime::Cmd OnSessions(const SessionsPicker::Outcome& out);
  runtime::Cmd OnChoice(const MenuChoice& choice);
  runtime::Cmd OnCtrlC();
};

}  // namespace dovrel::repl
