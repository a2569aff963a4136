/*
 * Carries out what the user agrees to, writing planned file changes or running a shell command,
 * and reverts written changes. OnQuestionKey turns a yes into Apply or Run; these and Undo set
 * `busy` and return a command that works on its own copies and reports by message. OnApplied and
 * OnRunDone take those messages and clear `busy`, so each started command needs its final message
 * handled. A finished run's output is kept as an attachment until AttachOutput puts it into a
 * prompt.
 */
#include "repl/proposals.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "changes/journal.hpp"
#include "config/config.hpp"
#include "markdown/answer_presenter.hpp"
#include "platform/shell.hpp"
#include "prompt/attachment.hpp"
#include "repl/display.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

// Starts with a blank line so that it stands as a paragraph of its own when added after other
// text.
const std::string_view kEditInstruction =
    "\n\nAnswer with the changes to make: as unified diffs against the attached files (--- a/path, +++ b/path, "
    "@@ hunks with exact context), or as whole files in fenced code blocks with the path after the language "
    "(```cpp src/main.cpp). Paths are relative to the project folder.";

namespace {

// The text is sanitized before it is styled, so the only styling in the result is the one chosen
// here. Context lines leave the switch and share the muted style of notes.
std::string Styled(const changes::PreviewLine& line, const ui::Styles& s) {
  const std::string text = style::Sanitize(line.text, false);
  switch (line.kind) {
    case changes::PreviewKind::Title:
      return s.bold.Render(text);
    case changes::PreviewKind::HunkHeader:
      return s.secondary.Render(text);
    case changes::PreviewKind::Removed:
      return s.error.Render(text);
    case changes::PreviewKind::Added:
      return s.success.Render(text);
    case changes::PreviewKind::Note:
      return s.muted.Render(text);
    case changes::PreviewKind::Context:
      break;
  }
  return s.muted.Render(text);
}

}  // namespace

std::string FileCount(size_t n) { return fmt::format("{} file{}", n, n == 1 ? "" : "s"); }

// The journal's path comes from the user folder and the session id, so the changes of one session
// are found again by its id.
Result<std::string> JournalOf(std::string_view session_id) {
  auto dir = config::UserDir();
  if (!dir) return Fail(dir.error());
  return changes::JournalPath(*dir, session_id);
}

std::string PreviewBlock(const std::vector<changes::PlannedFile>& plan, const ui::Styles& s) {
  std::string out;
  for (const changes::PlannedFile& file : plan) {
    for (const changes::PreviewLine& line : changes::Preview(file).lines) {
      // The break goes before each line but the first, across files too, so the block has no line
      // break at its end.
      if (!out.empty()) out += '\n';
      out += "  " + Styled(line, s);
    }
  }
  return out;
}

void Proposals::AttachOutput(std::string& prompt, std::vector<std::string>& files) {
  if (!attachment) return;
  // The block is built before the name is moved out, and the reset afterwards makes the output go
  // with one request only.
  prompt += prompt::AttachmentBlock(attachment->name, attachment->content);
  files.push_back(std::move(attachment->name));
  attachment.reset();
}

runtime::Cmd Proposals::Apply(std::string journal) {
  busy = true;
  // The plan and root are copied into the command, so clearing `plan` here does not touch a write
  // under way. After a failure the message carries the error and no paths.
  return [plan = plan, root = root, journal = std::move(journal)]() -> runtime::Msg {
    AppliedMsg done;
    if (auto applied = changes::ApplyPlan(root, plan, journal); !applied) {
      done.err = applied.error();
      return done;
    }
    for (const changes::PlannedFile& file : plan) done.paths.push_back(file.path);
    return done;
  };
}

runtime::Cmd Proposals::Undo(std::string journal) {
  busy = true;
  return [journal = std::move(journal)]() -> runtime::Msg {
    AppliedMsg done;
    done.undo = true;
    // What to revert comes from the journal alone, not from `plan`, which OnApplied has cleared by
    // then.
    auto undone = changes::UndoLast(journal);
    if (!undone) {
      done.err = undone.error();
      return done;
    }
    done.paths = std::move(undone->paths);
    return done;
  };
}

runtime::Cmd Proposals::Run(const Context& parent, std::string cwd) {
  busy = true;
  running = true;
  output.clear();
  // The scope is a member so that Stop can cancel the run from outside the command; it has to live
  // until OnRunDone resets it.
  run_scope.emplace(parent);
  return runtime::Stream([ctx = run_scope->Context(), command = command, cwd = std::move(cwd)](runtime::Post& post) {
    RunDoneMsg done;
    // Each piece is posted as it comes and added to `output` by OnOutput, so the command itself
    // never touches this object's members.
    auto ran = platform::RunShell(ctx, command, cwd,
                                  [&](std::string_view piece) { (void)post(RunOutputMsg{std::string(piece)}); });
    if (!ran) {
      done.err = ran.error();
    } else {
      done.code = ran->code;
      done.stopped = ran->stopped;
    }
    return runtime::Msg(done);
  });
}

void Proposals::Stop() {
  // Only asks the run to end: `busy` and `running` stay set until its RunDoneMsg arrives. Without
  // a run this does nothing.
  if (run_scope) run_scope->Cancel();
}

void Proposals::OnOutput(const RunOutputMsg& piece) {
  output += piece.piece;
  // Keeps the newest part of a long output by cutting the excess from the front.
  if (output.size() > kMaxRunOutput) output.erase(0, output.size() - kMaxRunOutput);
}

std::string Proposals::OnRunDone(const RunDoneMsg& done, const ui::Styles& s, std::string& notice) {
  busy = false;
  running = false;
  run_scope.reset();
  std::string printed = "  " + s.secondary.Render("$ " + style::Sanitize(command, false));
  if (!output.empty()) {
    std::string body = style::Sanitize(output, true);
    if (body.ends_with('\n')) body.pop_back();
    printed += "\n" + body;
  }
  // A run that failed with an error still prints what it put out, but leaves no new attachment.
  if (done.err) {
    notice = s.error.Render("✗ " + done.err->Message());
    return printed;
  }
  const std::string status =
      done.stopped ? fmt::format("stopped (exit {})", done.code) : fmt::format("exit {}", done.code);
  // Success needs exit code 0 and a run that was not stopped; a stopped command shows as a warning
  // even with code 0.
  printed += "\n  " + (done.code == 0 && !done.stopped ? s.success : s.warning).Render(status);
  // A command of several lines is named by its first.
  const size_t cut = command.find('\n');
  const std::string name = cut == std::string::npos ? command : command.substr(0, cut) + " …";
  // Replaces an earlier output that has not been sent yet, so a request carries the latest run
  // only. The copy is made before `output` is cleared below.
  attachment = Attachment{fmt::format("output of {} (exit {})", name, done.code), output};
  notice = s.muted.Render("the output goes with your next request");
  output.clear();
  return printed;
}

runtime::Cmd Proposals::OnQuestionKey(const runtime::KeyMsg& key, const Context& parent, const std::string& cwd,
                                      std::string_view session_id, const ui::Styles& s, std::string& notice) {
  const bool yes = key.key == "enter" || key.key == "y" || key.key == "Y";
  const bool no = key.key == "esc" || key.key == "n" || key.key == "N" || key.key == "ctrl+c";
  // Any other key leaves the question open and changes nothing.
  if (!yes && !no) return {};
  // The question is closed before it is acted on, so a second enter cannot start the same work
  // again.
  const Question asked = std::exchange(asking, Question::None);
  if (no) {
    plan.clear();
    notice = s.muted.Render(asked == Question::Apply ? "nothing written" : "not run");
    return {};
  }
  notice.clear();
  if (asked == Question::Run) return Run(parent, cwd);
  auto journal = JournalOf(session_id);
  if (!journal) {
    notice = ErrorNotice(journal.error(), s);
    // Without a journal nothing is written, since the changes could not be undone; `busy` was not
    // set yet.
    return {};
  }
  return Apply(*journal);
}

std::string Proposals::OnApplied(const AppliedMsg& applied, const ui::Styles& s) {
  busy = false;
  // The plan is dropped after a failure as well, so writing needs a new proposal.
  plan.clear();
  if (applied.err) {
    const std::string what = applied.undo ? "✗ nothing reverted: " : "✗ nothing written: ";
    return s.error.Render(what + style::Sanitize(applied.err->Message(), false));
  }
  std::string paths;
  for (const std::string& path : applied.paths) paths += (paths.empty() ? "" : ", ") + path;
  const std::string done =
      applied.undo ? fmt::format("✓ reverted {}: {}", FileCount(applied.paths.size()), paths)
                   : fmt::format("✓ applied to {}: {} · /undo reverts it", FileCount(applied.paths.size()), paths);
  return s.success.Render(style::Sanitize(done, false));
}

std::string Proposals::RunView(const ui::Styles& s, int width, int rows) const {
  std::string view =
      "  " + s.secondary.Render("$ " + style::Sanitize(command, false)) + "  " + s.muted.Render("esc stops it");
  std::string_view text = output;
  // Left in place, the final break would count as an empty last line and take one of the rows.
  if (text.ends_with('\n')) text.remove_suffix(1);  // the last line's own break
  if (text.empty()) return view;
  // At least one row is shown, however small the space.
  text = markdown::LastLines(text, std::max(rows, 1));
  for (std::size_t start = 0;;) {
    // At the last line `end` is npos and substr stops at the end of the text. For "a\nb" the first
    // pass shows "a" and moves `start` to 2, the second shows "b" and leaves the loop.
    const std::size_t end = text.find('\n', start);
    const std::string shown = style::Sanitize(text.substr(start, end - start), false);
    // Leaves four columns for the indent and a margin, but never goes below ten: a width of 80
    // gives 76, a width of 12 gives 10.
    view += "\n  " + style::Truncate(shown, std::max(width - 4, 10));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return view;
}

}  // namespace dovrel::repl
