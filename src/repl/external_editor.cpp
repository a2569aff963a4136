/*
 * Takes the input's text out to an editor and brings the result back. OpenEditor packs the text
 * into a command that hands the terminal over, EditInEditor makes the round trip through a file,
 * and TakeEdited applies the EditedMsg that the command ends in. A failure travels inside the
 * result, so the input is touched only once there is a text to put in.
 */
#include "repl/external_editor.hpp"

#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/editor.hpp"
#include "platform/files.hpp"
#include "widget/paste.hpp"

namespace dovrel::repl {
namespace {

// A name no other edit of this process uses; the folder is the user's own.
std::string EditFile(const std::string& dir) {
  static std::atomic<int> edits{0};
  // The counter keeps two names apart even when both calls read the same clock count.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return (std::filesystem::path(dir) / fmt::format("edit-{}-{}.md", stamp, ++edits)).string();
}

}  // namespace

Result<std::string> EditInEditor(const std::string& dir, const std::string& text) {
  if (auto made = platform::MakeDirs(dir, 0700); !made) return Fail(made.error());
  const std::string file = EditFile(dir);
  if (auto written = platform::WriteFileAtomic(file, text, 0600); !written) return Fail(written.error());
  auto ran = platform::RunEditor(platform::CommandWords(platform::EditorCommand()), file);
  // Read before the file is removed below; when the editor failed, its error is returned and the
  // file is not read.
  auto edited = ran ? platform::ReadFile(file) : Result<std::string>(Fail(ran.error()));
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return edited;
}

runtime::Cmd OpenEditor(const Services& services, const widget::Input& input) {
  if (!services.edit) return {};
  return runtime::HandOver(
      [edit = services.edit, text = input.Expanded()] { return runtime::Msg(EditedMsg{edit(text)}); });
}

std::string TakeEdited(const EditedMsg& edited, widget::Input& input) {
  if (!edited.text) return "✗ editor: " + edited.text.error().Message() + " · the input is as it was";
  std::string text = *edited.text;
  // Editors end the file with a line break the input did not have.
  if (text.ends_with('\n') && !input.Expanded().ends_with('\n')) text.pop_back();
  if (!input.SetExpanded(text)) {
    return fmt::format("✗ edited text too long: {} characters, the input holds {} · the input is as it was",
                       widget::Grouped(widget::CodePoints(text)),
                       widget::Grouped(static_cast<std::size_t>(input.char_limit)));
  }
  return {};
}

}  // namespace dovrel::repl
