// What the last answer proposes, acted on from the chat screen: "/apply"
// previews its changes and writes them (after a yes in mode "ask"), "/undo"
// reverts the last apply from the conversation's journal, "/run" runs its
// shell block in the project folder, "/edit" asks for changes and previews
// them when the answer ends. Writes and runs happen off the update loop; this
// part holds the question on the notice line, the running command and the
// output that goes with the next request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/plan.hpp"
#include "changes/preview.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "repl/messages.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// A command's output kept for the next request: at most this many bytes,
/// the last ones.
inline constexpr size_t kMaxRunOutput = 200 * 1024;

/// The instruction "/edit" adds at the end of the user message.
extern const std::string_view kEditInstruction;

/// "1 file", "3 files".
std::string FileCount(size_t n);

/// The journal of the applies to conversation `session_id`, in the user's folder.
Result<std::string> JournalOf(std::string_view session_id);

/// The previews of `plan` as the scroll-back shows them: each file's title
/// with its counts, then its hunks, removed and added lines in the theme's
/// colours.
std::string PreviewBlock(const std::vector<changes::PlannedFile>& plan, const ui::Styles& s);

struct Proposals {
  /// What the notice line asks about; y or enter says yes, n or esc no.
  enum class Question { None, Apply, Run };
  Question asking = Question::None;
  std::vector<changes::PlannedFile> plan;  // the apply asked about
  std::string root;                        // its project folder
  std::string command;                     // the command asked about, or running
  bool busy = false;                       // an apply, undo or run is going on
  bool running = false;                    // a command is running
  std::optional<CancelScope> run_scope;    // ends the running command's process group
  std::string output;                      // the running command's output, the last kMaxRunOutput bytes
  bool edit_pending = false;               // the answer on its way is an /edit's: preview it at its end
  /// The last run's output, for the next request, and its name there.
  struct Attachment {
    std::string name;
    std::string content;
  };
  std::optional<Attachment> attachment;

  /// Moves the last run's output into a request as an attachment block.
  void AttachOutput(std::string& prompt, std::vector<std::string>& files);
  /// Writes `plan` under `root` off the loop, journalled in `journal`.
  runtime::Cmd Apply(std::string journal);
  /// Reverts the newest apply of `journal` off the loop.
  runtime::Cmd Undo(std::string journal);
  /// Runs `command` in `cwd` off the loop: output as it comes, then the end.
  runtime::Cmd Run(const Context& parent, std::string cwd);
  /// Stops the running command (its whole process group).
  void Stop();
  /// A piece of the running command's output.
  void OnOutput(const RunOutputMsg& piece);
  /// The end of a run: what to print (the command and all its output, the
  /// exit status) and the notice; the output is kept for the next request.
  std::string OnRunDone(const RunDoneMsg& done, const ui::Styles& s, std::string& notice);
  /// A key while a question waits: y or enter says yes, n, esc or ctrl+c
  /// no, any other is ignored. `notice` says what happened; a yes starts
  /// the write (journalled for `session_id`) or the run in `cwd`.
  runtime::Cmd OnQuestionKey(const runtime::KeyMsg& key, const Context& parent, const std::string& cwd,
                             std::string_view session_id, const ui::Styles& s, std::string& notice);
  /// The end of an apply or an undo: the notice that tells it.
  std::string OnApplied(const AppliedMsg& applied, const ui::Styles& s);
  /// The live region while a command runs: its last lines.
  std::string RunView(const ui::Styles& s, int width, int rows) const;
};

}  // namespace dovrel::repl
