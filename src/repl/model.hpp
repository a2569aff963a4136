// The chat screen's state and its operations. One `model` lives for one run
// of the screen and is touched only on the runtime's update loop: keys,
// sizes, ticks and the results of background work all arrive in `Update`
// one at a time, so nothing here is locked. Background tasks get copies of
// what they need and answer with one message (a turn's stream with one per
// piece of the answer, then its end).
//
// The operations are grouped by file: update.cpp (the loop and the keys),
// turn.cpp (sending, streaming, finishing a turn), save.cpp (writing the
// conversation), view.cpp (the live region), render.cpp (Markdown),
// commands*.cpp (slash commands), and one file each for menus, palette,
// attachments, compaction and cards.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "client/message.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "history/history.hpp"
#include "markdown/renderer.hpp"
#include "repl/answer_stream.hpp"
#include "repl/history_search.hpp"
#include "repl/menu.hpp"
#include "repl/messages.hpp"
#include "repl/palette.hpp"
#include "repl/repl.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"
#include "widget/input.hpp"

namespace dovrel::repl {

using Clock = std::chrono::steady_clock;

/// Period of the frame tick that animates the live view.
inline constexpr std::chrono::milliseconds kFramePeriod{80};

/// A submitted text with its attachments: the text to send (the text
/// followed by one block per attached file), the attached paths, and one
/// "path (reason)" per `@` word whose file could not be attached.
struct Expansion {
  std::string prompt;
  std::vector<std::string> files;
  std::vector<std::string> refused;
};

enum class Direction { Up, Down };

/// How answers are rendered for a terminal `width` cells wide, in the colours
/// of `theme`.
markdown::Options RendererOptions(int width, const ui::Theme& theme);

/// The Markdown renderer for a terminal `width` cells wide, in the colours of
/// `theme`; nullopt when it cannot be built (answers are then shown as plain text).
std::optional<markdown::Renderer> NewRenderer(int width, const ui::Theme& theme);

/// Between the update loop and the save it runs: a save numbered up to
/// `superseded` writes nothing more, the end of the run having written the
/// queue itself. Each write holds `mu`, so none lands after the exit's.
struct SaveGate {
  std::mutex mu;
  std::uint64_t superseded = 0;
};

struct Model final : runtime::Model {
  /// `NewModel`: the input widget configured for chat, a new conversation id,
  /// the usage of the options, the styles of the options.
  Model(Context ctx, Options opt);
  /// Cancels a turn still streaming. Its task holds copies only and ends on its own.
  ~Model() override;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // --- Runtime entry points (update.cpp, view.cpp) --------------------------
  runtime::Cmd Init() override;
  runtime::Cmd Update(const runtime::Msg& msg) override;
  /// The runtime's entry point; the same as the const View.
  std::string View() override;
  /// The live region as the state describes it: drawing changes nothing
  /// and reads no clock (the time is `now`).
  std::string View() const;

  // --- Update loop and keys (update.cpp) -------------------------------------
  runtime::Cmd OnKey(const runtime::KeyMsg& key);
  void BrowseHistory(Direction dir);
  /// The input's height follows its line count, 1 to 8 rows.
  void ResizeInput();
  void SetStyles(ui::Styles styles);
  /// Closes the open menu and gives the input the focus back.
  void CloseMenu();
  runtime::Cmd FetchModels();
  /// The content of the last assistant message, or "" when there is none.
  std::string LastAnswer() const;
  /// 80 ms, then a FrameMsg.
  static runtime::Cmd FrameTick();

  // --- Turns (turn.cpp) ------------------------------------------------------
  runtime::Cmd Submit();
  /// Echoes `display` with the attached `files` and the `refused` ones, and starts the turn.
  runtime::Cmd Send(std::string display, std::string prompt, std::vector<std::string> files,
                    const std::vector<std::string>& refused = {});
  /// A piece of the answer: appended, drawn at the next frame.
  runtime::Cmd OnDelta(const DeltaMsg& delta);
  /// The end of the turn's stream.
  runtime::Cmd OnDone(const DoneMsg& done);
  runtime::Cmd Finish(const api::UsageDelta& delta, const std::optional<Error>& err);
  runtime::Cmd Explain(const Error& err);
  /// The rate-limit line for `left` time remaining.
  std::string Countdown(Clock::duration left) const;
  runtime::Cmd CmdRetry(std::string_view arg);
  // --- Saving (save.cpp) -----------------------------------------------------
  /// Queues the conversation, `new_turns` answers longer than at its last
  /// save, and writes the queue off the loop: at once, or after the save
  /// that is running. A failed save keeps the queue in memory: every later
  /// save writes it again. The first failure and the recovery are told in
  /// `notice` when the save's SavedMsg arrives.
  [[nodiscard]] runtime::Cmd Save(int new_turns = 1);
  /// Puts the conversation's current state in the queue, without writing it.
  void Queue(int new_turns = 1);
  /// At the end of the run: writes what is still queued, on this thread,
  /// and no save still running writes after it; the error naming the
  /// answers that are lost when that fails too.
  std::optional<Error> SaveAtExit();
  /// Ends a turn that the end of the run cut off: what had arrived is kept
  /// and queued for SaveAtExit, as "esc" would save it.
  void AbandonTurn();
  /// "esc", "ctrl+c": stops the turn's request; its end arrives as a DoneMsg.
  void CancelTurn();

  // --- Layout (view.cpp, render.cpp) -----------------------------------------
  std::string LiveView() const;
  /// Lines of the live region the answer may take.
  int AnswerBudget() const;
  std::string Spinner() const;
  std::string InputBox() const;
  std::string StatusBar() const;
  /// `markdown` rendered for the current width, or unchanged without a renderer.
  std::string Render(std::string_view markdown);

  // --- Slash commands (commands*.cpp) ----------------------------------------
  /// Runs one command line ("/name argument").
  runtime::Cmd Command(std::string_view line);
  /// Prints `title` and `lines` as a card above the live region.
  runtime::Cmd PrintCard(std::string_view title, const std::vector<std::string>& lines) const;
  // The handlers of the command table; each ignores an argument it has no use for.
  runtime::Cmd CmdCopy(std::string_view arg);
  /// "/copy code [N]": `number` is N, or empty for the last block.
  runtime::Cmd CopyCode(std::string_view number);
  /// Puts `text` on the clipboard off the update loop; `done` is the notice once it is there.
  runtime::Cmd CopyToClipboard(std::string text, std::string done) const;
  runtime::Cmd CmdExport(std::string_view arg);
  runtime::Cmd CmdCd(std::string_view arg);
  runtime::Cmd CmdIntro(std::string_view arg);
  runtime::Cmd CmdUsage(std::string_view arg);
  runtime::Cmd CmdUpgrade(std::string_view arg);
  runtime::Cmd CmdLogout(std::string_view arg);
  runtime::Cmd CmdVersion(std::string_view arg);
  runtime::Cmd CmdHelp(std::string_view arg);
  runtime::Cmd CmdTheme(std::string_view arg);
  runtime::Cmd CmdSessions(std::string_view arg);
  runtime::Cmd CmdNew(std::string_view arg);
  runtime::Cmd CmdCompact(std::string_view arg);
  runtime::Cmd CmdWhoami(std::string_view arg);

  // --- Palette, attachments, menus, compaction, cards ------------------------
  /// The palette's entries for the input as it is (files only once listed).
  std::vector<Suggestion> Suggestions() const;
  void ApplySuggestion(const Suggestion& entry);
  std::string PaletteView(const std::vector<Suggestion>& entries) const;
  Expansion ExpandFiles(std::string_view text);
  runtime::Cmd OnMenuKey(const runtime::KeyMsg& key);
  std::string MenuView() const;
  runtime::Cmd CmdMenu(std::string_view arg);
  runtime::Cmd CmdModel(std::string_view arg);
  runtime::Cmd OnCompact(std::string summary, std::optional<Error> err);
  std::string UsageCard() const;
  /// Opens `m` in place of the input box; an empty menu only says so.
  void OpenMenu(repl::Menu m);
  /// Makes `alias` the active model when the catalogue allows it.
  void SwitchModel(std::string_view alias);

  // --- State -----------------------------------------------------------------
  Context ctx;  // the run's context; parent of every request
  Options opt;
  ui::Styles s;
  int w = 0;  // terminal size; 0 until the first WindowSizeMsg
  int h = 0;
  widget::Input input;
  std::optional<markdown::Renderer> md;  // built for `w`
  std::string model_name;
  std::string session_id;
  std::vector<api::Message> history;      // user and assistant turns, never the system prompt
  std::vector<std::string> input_hist;    // accepted inputs, oldest first
  int hist_pos = 0;                       // == input_hist.size() when not browsing
  std::optional<HistorySearch> search;    // ctrl+r, while open
  std::optional<repl::Menu> menu;
  bool pick_after_fetch = false;
  /// The palette's entries (`Suggestions`) as of the last update, which
  /// computes them once for its keys and the views drawn until the next.
  std::vector<Suggestion> palette;
  int suggest_pos = 0;                            // kept inside the palette's entries by every update
  std::optional<std::vector<std::string>> files;  // project files; absent until listed
  bool listing_files = false;                     // a listing of the project folder is running
  bool streaming = false;
  bool compacting = false;
  std::function<void()> cancel;  // cancels the current turn's request
  std::string answer;
  std::string reasoning;
  std::string live;  // what the live region shows of `answer`, rendered at the last frame
  std::optional<AnswerStream> answer_stream;  // `answer` as shown; absent without a renderer
  bool dirty = false;
  Clock::time_point started{};
  Clock::time_point now{};  // the latest time the update loop saw: a frame's, or the clock's
  std::int64_t frame = 0;
  bool ticking = false;
  api::Usage usage;
  std::int64_t session_tokens = 0;
  std::string notice;  // one styled line; empty for none
  Clock::time_point retry_until{};
  Clock::time_point quit_armed_at{};
  /// The conversation a running compaction summarises; its summary is only
  /// applied while the conversation is still exactly this one.
  struct CompactSource {
    std::string session_id;
    std::vector<api::Message> history;
  };
  std::optional<CompactSource> compact_from;
  /// A conversation whose last state no file holds yet, and the answers it
  /// has beyond what was written; kept until a save of this very state gets
  /// through, also after /new or /sessions leave it.
  struct Unsaved {
    dovrel::history::Session session;
    int turns = 0;
    std::uint64_t version = 0;  // changes whenever `session` does
  };
  std::vector<Unsaved> unsaved;
  std::optional<Error> save_error;  // why the latest save failed; empty once saving works
  // One save runs at a time, so an older state is never written over a
  // newer one; a save asked meanwhile starts when the running one's
  // SavedMsg arrives, with the queue as it is then.
  bool saving = false;
  bool save_again = false;
  std::uint64_t saves_started = 0;
  std::uint64_t queue_versions = 0;  // the version the next change of the queue gets
  /// What a compaction says once the save holding its summary (the save
  /// numbered `save` or a later one) got through.
  struct AfterSave {
    std::string notice;
    std::uint64_t save = 0;
  };
  std::optional<AfterSave> after_save;
  /// Shared with the running save: the exit's own write takes over from it.
  std::shared_ptr<SaveGate> save_gate = std::make_shared<SaveGate>();

 private:
  // One handler per kind of message (update.cpp; a turn's own in turn.cpp).
  runtime::Cmd OnPaste(const runtime::PasteMsg& paste);
  runtime::Cmd OnWindowSize(const runtime::WindowSizeMsg& size);
  runtime::Cmd OnFrame(const FrameMsg& f);
  runtime::Cmd OnCompacted(const CompactMsg& compacted);
  runtime::Cmd OnModels(const ModelsMsg& catalogue);
  runtime::Cmd OnUsage(const UsageMsg& fresh);
  runtime::Cmd OnLoggedOut(const LoggedOutMsg& out);
  runtime::Cmd OnFiles(const FilesMsg& listed);
  runtime::Cmd OnCopied(const CopiedMsg& copied);
  runtime::Cmd OnError(const Error& err);
  /// After every update: the palette's entries for the input as it is now,
  /// its cursor on one of them, and an "@" word with no file list yet
  /// starts listing the project folder.
  runtime::Cmd SyncPalette();
  /// Reads the clock into `now`.
  void ReadClock();
  /// The palette's keys; nullopt when `key` is not one of them.
  std::optional<runtime::Cmd> OnPaletteKey(const runtime::KeyMsg& key,
                                           const std::vector<Suggestion>& entries);
  runtime::Cmd OnCtrlC();
  /// A key while the history search is open.
  runtime::Cmd OnSearchKey(const runtime::KeyMsg& key);
  void SetError(const Error& err);
  /// Starts the frame tick chain unless one is running.
  runtime::Cmd StartTicking();
  /// The turn's request to the service, run off the loop: each piece of the
  /// answer becomes a DeltaMsg, the end a DoneMsg.
  runtime::Cmd StreamTurn(const Context& turn_ctx, std::vector<api::Message> request) const;
  /// The summary request of a compaction; its end is a CompactMsg.
  runtime::Cmd StreamSummary(std::vector<api::Message> request) const;
  runtime::Cmd OnSaved(const SavedMsg& saved);
  /// Starts a save of the queue as it is now.
  runtime::Cmd StartSave();
  /// The save asked for while the last one ran, if the queue still holds anything.
  runtime::Cmd SaveAgain();
  /// Takes in what a save wrote: written states leave the queue, and a
  /// fresh conversation that moved is followed to its new id.
  void Settle(const SavedMsg::Written& written);
};

}  // namespace dovrel::repl
