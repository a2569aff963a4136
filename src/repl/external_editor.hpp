// ctrl+g and ctrl+x ctrl+e: the input in the user's own editor. The text
// (chips shown in full) goes into a file only its owner may read, the
// editor runs with the terminal handed over, and what it leaves replaces
// the input (it is not sent). An editor that fails leaves the input as it
// was, and the notice says why.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "repl/messages.hpp"
#include "repl/services.hpp"
#include "runtime/program.hpp"
#include "widget/input.hpp"

namespace dovrel::repl {

/// Writes `text` to a new file (0600) in the folder `dir`, runs the editor
/// on it (platform::EditorCommand), and returns the file's text; the file
/// is removed whatever happened.
Result<std::string> EditInEditor(const std::string& dir, const std::string& text);

/// The command that edits `input`'s text in the services' editor; none
/// when the services have no editor.
runtime::Cmd OpenEditor(const Services& services, const widget::Input& input);

/// What the editor left, into `input`: the notice to show ("" for none).
std::string TakeEdited(const EditedMsg& edited, widget::Input& input);

}  // namespace dovrel::repl
