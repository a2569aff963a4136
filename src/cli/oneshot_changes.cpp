/*
 * Turns the code blocks of a finished answer into file changes, and takes the last such apply
 * back. The answer passes through stages, from proposed changes to a plan against the working
 * folder, a preview, a question when one is due, and the apply, and the first stage that fails
 * ends the run with its error. Apply and undo are separate runs that share only the journal path,
 * so both get it from the same helper.
 */
#include "cli/oneshot_changes.hpp"

#include <fmt/format.h>

#include "changes/journal.hpp"
#include "changes/plan.hpp"
#include "changes/preview.hpp"
#include "changes/proposal.hpp"
#include "config/config.hpp"
#include "markdown/code_blocks.hpp"
#include "platform/terminal_question.hpp"

namespace dovrel::cli {
namespace {

Result<std::string> OneShotJournal() {
  auto dir = config::UserDir();
  if (!dir) return Fail(dir.error());
  return changes::JournalPath(*dir, changes::kOneShotJournal);
}

std::string Files(size_t n) { return fmt::format("{} file{}", n, n == 1 ? "" : "s"); }

std::string Joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + path;
  return text;
}

}  // namespace

Result<> CheckCanApply(const OneShotFlags& flags, const Env& e) {
  if (flags.yes && !flags.apply) return Fail("--yes goes with --apply");
  if (!flags.apply) return {};
  // Only mode "ask" without `--yes` leads to a question later, so only that pair needs a terminal;
  // `ApplyAnswer` tests the same two values.
  if (e.cfg.mode == "ask" && !flags.yes && !platform::HasQuestionTerminal()) {
    return Fail("--apply in mode \"ask\" needs a terminal to ask on (or --yes to apply without asking)");
  }
  // The path itself is dropped here: resolving it now makes a missing user folder fail early, and
  // `ApplyAnswer` resolves it again.
  if (auto journal = OneShotJournal(); !journal) return Fail(journal.error());
  return {};
}

Result<> ApplyAnswer(std::string_view answer, const OneShotFlags& flags, const Env& e) {
  auto proposed = changes::ProposedChanges(markdown::CodeBlockRecords(answer), std::nullopt);
  if (!proposed) return Fail(proposed.error());
  auto plan = changes::PlanChanges(e.cwd, *proposed);
  if (!plan) return Fail(plan.error());
  // An empty plan is an error, so past this point there is at least one file to preview and name.
  if (plan->empty()) return Fail("nothing to change: the files already read as the answer proposes");
  std::vector<changes::FilePreview> previews;
  for (const changes::PlannedFile& file : *plan) previews.push_back(changes::Preview(file));
  fmt::print(stderr, "{}", changes::PreviewText(previews));
  // Flushed so the preview is on screen before the question about it.
  std::fflush(stderr);
  if (e.cfg.mode == "ask" && !flags.yes) {
    auto yes = platform::AskOnTerminal(fmt::format("apply the changes to {}? [Y/n] ", Files(plan->size())));
    // A question that could not be asked keeps its own error; a plain no becomes "nothing
    // applied", also an error.
    if (!yes) return Fail(yes.error());
    if (!*yes) return Fail("nothing applied");
  }
  auto journal = OneShotJournal();
  if (!journal) return Fail(journal.error());
  if (auto applied = changes::ApplyPlan(e.cwd, *plan, *journal); !applied) return applied;
  std::vector<std::string> paths;
  for (const changes::PlannedFile& file : *plan) paths.push_back(file.path);
  fmt::print(stderr, "{}\n",
             e.styles.success.Render(
                 fmt::format("✓ applied to {}: {} (dovrel --undo reverts it)", Files(paths.size()), Joined(paths))));
  return {};
}

Result<> RunUndo(const Env& e) {
  auto journal = OneShotJournal();
  if (!journal) return Fail(journal.error());
  auto undone = changes::UndoLast(*journal);
  if (!undone) return Fail(undone.error());
  fmt::print("{}\n", e.styles.success.Render(
                         fmt::format("✓ reverted {}: {}", Files(undone->paths.size()), Joined(undone->paths))));
  return {};
}

}  // namespace dovrel::cli
