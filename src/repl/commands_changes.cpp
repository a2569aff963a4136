// Commands that act on the project from the last answer: /apply, /undo,
// /run and /edit. What they write or run happens off the update loop; the
// preview and the question come first, as the permission mode says.
#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <utility>

#include "changes/commands.hpp"
#include "changes/proposal.hpp"
#include "markdown/code_blocks.hpp"
#include "platform/os_name.hpp"
#include "repl/attachments.hpp"
#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

/// "N" as a block number; nullopt for no argument. False when it is not one.
bool BlockNumber(std::string_view arg, std::optional<size_t>& n) {
  if (arg.empty()) return true;
  size_t value = 0;
  const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
  // All of the text must be digits: "3x" parses as 3 but stops at the x, and a number too large
  // for size_t sets ec, so both are refused. "0" passes here as 0.
  if (ec != std::errc{} || end != arg.data() + arg.size()) return false;
  n = value;
  return true;
}

/// Nothing else may start while a question waits or a write or run goes on.
bool Busy(Model& m) {
  // The three states are tested together because a waiting question sets neither busy nor
  // streaming.
  if (!m.proposals.busy && m.proposals.asking == Proposals::Question::None && !m.turn.streaming) return false;
  m.notice = m.display.s.muted.Render("wait until the running step has ended");
  return true;
}

}  // namespace

// Does not ask Busy itself: a caller has to do that first, as CmdApply does, because the stored
// plan is overwritten here. Each early return before that point leaves m.proposals as it was.
runtime::Cmd OfferApply(Model& m, std::string_view arg) {
  std::optional<size_t> only;
  if (!BlockNumber(arg, only)) {
    m.notice =
        m.display.s.muted.Render(fmt::format("/apply takes a block number, not {}", style::Sanitize(arg, false)));
    return {};
  }
  auto proposed = changes::ProposedChanges(markdown::CodeBlockRecords(m.chat.LastAnswer()), only);
  if (!proposed) {
    m.notice = m.display.s.muted.Render(style::Sanitize(proposed.error().Message(), false));
    return {};
  }
  auto plan = changes::PlanChanges(m.opt.cwd, *proposed);
  if (!plan) {
    m.notice = m.display.s.error.Render("✗ nothing written: " + style::Sanitize(plan.error().Message(), false));
    return {};
  }
  // Caught before the question, so that nobody is asked to confirm a change of no files.
  if (plan->empty()) {
    m.notice = m.display.s.muted.Render("nothing to change: the files already read so");
    return {};
  }
  m.proposals.plan = std::move(*plan);
  // The folder is kept beside the plan because m.opt.cwd can change later, when a /cd is answered
  // by OnFolderChecked.
  m.proposals.root = m.opt.cwd;
  runtime::Cmd preview = runtime::Println(PreviewBlock(m.proposals.plan, m.display.s));
  // Only "ask" waits for an answer; every other mode goes on to write at once. While asking is
  // set, Busy turns away a further /apply, /undo, /run or /edit.
  if (m.opt.mode == "ask") {
    m.proposals.asking = Proposals::Question::Apply;
    m.notice = m.display.s.warning.Render(fmt::format(
        "apply the changes to {}? y/enter apply · n/esc nothing is written", FileCount(m.proposals.plan.size())));
    return preview;
  }
  // Without a journal nothing is applied, but the preview is still printed beside the error.
  auto journal = JournalOf(m.chat.session_id);
  if (!journal) {
    m.notice = ErrorNotice(journal.error(), m.display.s);
    return preview;
  }
  return runtime::Sequence({std::move(preview), m.proposals.Apply(*journal)});
}

runtime::Cmd CmdApply(Model& m, std::string_view arg) {
  if (Busy(m)) return {};
  return OfferApply(m, arg);
}

runtime::Cmd CmdUndo(Model& m, std::string_view /*arg*/) {
  if (Busy(m)) return {};
  auto journal = JournalOf(m.chat.session_id);
  if (!journal) {
    m.notice = ErrorNotice(journal.error(), m.display.s);
    return {};
  }
  return m.proposals.Undo(*journal);
}

runtime::Cmd CmdRun(Model& m, std::string_view arg) {
  if (Busy(m)) return {};
  std::optional<size_t> only;
  if (!BlockNumber(arg, only)) {
    m.notice = m.display.s.muted.Render(fmt::format("/run takes a block number, not {}", style::Sanitize(arg, false)));
    return {};
  }
  auto command =
      changes::ProposedCommand(markdown::CodeBlockRecords(m.chat.LastAnswer()), only, platform::kOSName == "windows");
  if (!command) {
    m.notice = m.display.s.muted.Render(style::Sanitize(command.error().Message(), false));
    return {};
  }
  // Stored before anything is decided, since Run is given only the context and the folder, and a
  // waiting question outlives this call.
  m.proposals.command = std::move(*command);
  const auto destructive = changes::DestructiveReason(m.proposals.command);
  runtime::Cmd shown =
      runtime::Println("  " + m.display.s.secondary.Render("$ " + style::Sanitize(m.proposals.command, true)));
  // Stricter than /apply: a mode that is neither "ask" nor "yolo" writes files unasked but still
  // asks before a run, and a destructive command is asked about even in "yolo".
  if (m.opt.mode == "yolo" && !destructive)
    return runtime::Sequence({std::move(shown), m.proposals.Run(m.ctx, m.opt.cwd)});
  m.proposals.asking = Proposals::Question::Run;
  m.notice = destructive ? m.display.s.warning.Render(
                               fmt::format("⚠ {}: this destroys data · run it? y/enter run · n/esc no", *destructive))
                         : m.display.s.warning.Render("run it? y/enter run · n/esc no");
  return shown;
}

runtime::Cmd CmdEdit(Model& m, std::string_view arg) {
  arg = TrimSpace(arg);
  if (arg.empty()) {
    m.notice = m.display.s.muted.Render("/edit needs a request: /edit rename the flag in @src/main.cpp");
    return {};
  }
  // Tested after the empty request, so the usage hint shows even while something runs.
  if (Busy(m)) return {};
  Expansion ex = ExpandFiles(arg, m.opt.cwd);
  // Set after both early returns, so a refused /edit does not leave the flag behind for an
  // unrelated answer.
  m.proposals.edit_pending = true;
  // The chat shows the request as typed, while the prompt carries the expanded text followed by
  // the edit instruction.
  return m.Send({.display = std::string(arg),
                 .prompt = ex.prompt + std::string(kEditInstruction),
                 .files = std::move(ex.files),
                 .refused = ex.refused});
}

}  // namespace dovrel::repl
