// The update loop: every message of the chat screen arrives here, one at a
// time, and goes to the part that owns it; what a part's handler leaves for
// the rest of the screen is applied here.
#include <algorithm>
#include <utility>
#include <variant>

#include "repl/cards.hpp"
#include "repl/commands.hpp"
#include "repl/external_editor.hpp"
#include "repl/model.hpp"
#include "repl/pasted.hpp"
#include "runtime/as.hpp"

namespace dovrel::repl {

// Handles one message in a fixed order: the handler for its kind runs first, then the palette is
// synced with the state that handler left, and in plain mode the resulting command passes through
// plain.After last. The returned command carries the work to be run for the message.
runtime::Cmd Model::Update(const runtime::Msg& msg) {
  const std::optional<ChatMsg> typed = runtime::As<ChatMsg>(msg);
  // A message of no kind this screen knows is dropped: never guessed to be input.
  if (!typed) return {};
  // Taken before any handler runs, because the handlers change the model and plain.After needs the
  // state from before the message.
  const std::optional<Plain::Before> before =
      display.plain ? std::optional<Plain::Before>(plain.Snapshot(*this, msg)) : std::nullopt;
  // std::visit needs a match for each kind ChatMsg can hold and one return type across them all. A
  // new kind without a handler does not compile, and handlers that only change state return an
  // empty runtime::Cmd.
  const runtime::Overloaded handlers{
      [this](const runtime::KeyMsg& key) { return OnKey(key); },
      [this](const runtime::PasteMsg& paste) {
        // Only a non-empty reason touches the notice, so a paste that is taken leaves the current
        // one standing.
        if (const std::string refused = PasteInto(input, paste.text); !refused.empty()) {
          notice = display.s.warning.Render(refused);
        }
        return runtime::Cmd{};
      },
      [this](const EditedMsg& edited) {
        if (const std::string why = TakeEdited(edited, input); !why.empty()) notice = display.s.error.Render(why);
        // Runs whether or not the edit was taken, so the input's size is settled on both paths.
        ResizeInput(input);
        return runtime::Cmd{};
      },
      [this](const runtime::WindowSizeMsg& size) {
        // Comes first: the input's width and the render options below are both read from display.
        display.Resize(size);
        // A window 80 columns wide gives the input 72; one of 12 would leave 4, which is raised to
        // 10.
        input.SetWidth(std::max(display.w - 8, 10));
        if (turn.answer_stream) turn.answer_stream->Resize(display.RenderOptions());
        // Layout is skipped while nothing is dirty, so without this an answer would keep its old
        // width until its next piece arrived.
        turn.dirty = true;
        return runtime::Cmd{};
      },
      [this](const runtime::FocusMsg& focus) {
        turn.notifier.focused = focus.focused;
        return runtime::Cmd{};
      },
      [this](const FrameMsg& tick) { return turn.OnFrame(tick, display, AnswerHeader(display, chat.model_name)); },
      [this](const DeltaMsg& delta) {
        turn.OnDelta(delta);
        return runtime::Cmd{};
      },
      [this](const DoneMsg& done) { return OnDone(done); },
      [this](const CompactMsg& compacted) {
        return compaction.OnCompact(compacted, chat, saves, opt.cwd, display.s, notice);
      },
      [this](const ModelsMsg& catalogue) { return OnModels(catalogue); },
      [this](const UsageMsg& fresh) {
        // The account takes the fresh figures first, since the card is drawn from account.usage
        // and not from the message.
        account.OnUsage(fresh);
        return runtime::Println(UsageCard(account.usage, display.s));
      },
      [this](const LoggedOutMsg& out) { return LoggedOut(out, display.s, notice); },
      [this](const FilesMsg& listed) {
        palette.OnFiles(listed, opt.cwd);
        return runtime::Cmd{};
      },
      // Plain mode has no palette to walk ahead for.
      [this](const WalkAheadMsg& due) {
        return display.plain ? runtime::Cmd{} : palette.OnWalkAhead(due, opt.cwd, opt.services);
      },
      [this](const WalkedAheadMsg& walked) { return palette.OnWalkedAhead(walked, opt.cwd); },
      [this](const CopiedMsg& copied) { return Copied(copied, display.s, notice); },
      [this](const SavedMsg& saved) { return saves.OnSaved(saved, chat, display.s, notice); },
      [this](const AppliedMsg& applied) {
        notice = proposals.OnApplied(applied, display.s);
        return runtime::Cmd{};
      },
      [this](const RunOutputMsg& piece) {
        proposals.OnOutput(piece);
        return runtime::Cmd{};
      },
      [this](const RunDoneMsg& done) { return runtime::Println(proposals.OnRunDone(done, display.s, notice)); },
      [this](const NoticeMsg& told) {
        // Appending adds the new text straight after the old with no separator. Otherwise the old
        // notice is replaced, and an empty text clears it.
        notice = told.append ? notice + told.notice : told.notice;
        return runtime::Cmd{};
      },
      [this](const SessionsListedMsg& listed) { return OnSessions(sessions.OnListed(listed, display.s)); },
      [this](const SessionsCorpusMsg& corpus) { return sessions.OnCorpus(corpus, opt.services); },
      [this](const SessionsFilteredMsg& filtered) {
        sessions.OnFiltered(filtered);
        return runtime::Cmd{};
      },
      [this](const SessionLoadedMsg& loaded) { return OnSessions(SessionsPicker::OnLoaded(loaded, display.s)); },
      [this](const AttachedMsg& attached) { return OnAttached(attached); },
      [this](const InputKeptMsg&) { return typing.history.keeper.OnKept(opt.services.keep_input); },
      [this](const FolderCheckedMsg& checked) { return OnFolderChecked(*this, checked); },
      [this](const Error& err) {
        notice = ErrorNotice(err, display.s);
        return runtime::Cmd{};
      },
  };
  runtime::Cmd cmd = std::visit(handlers, *typed);
  // Plain mode has no palette: a list that only shows would be keys that surprise.
  runtime::Cmd listing = palette.Sync(
      input.Value(), turn.streaming || menus.IsOpen() || sessions.IsOpen() || display.plain, opt.cwd, opt.services);
  // Both commands are kept: putting the listing in place of the handler's command would lose the
  // work that handler asked for.
  if (listing) cmd = runtime::Batch({std::move(cmd), std::move(listing)});
  return before ? plain.After(*this, *before, std::move(cmd)) : cmd;
}

runtime::Cmd Model::OnModels(const ModelsMsg& catalogue) {
  opt.models = catalogue.models;
  // Read and cleared in one step, so a wish to pick a model is used up by the first catalogue to
  // arrive, even an empty one. Later catalogues only refresh the list.
  if (!std::exchange(menus.pick_model_after_fetch, false)) return {};
  if (opt.models.empty()) {
    notice = display.s.muted.Render("nothing to show");
    return {};
  }
  // Goes through the command again now that opt.models is filled and the flag is down.
  return Command("/model");
}

}  // namespace dovrel::repl
