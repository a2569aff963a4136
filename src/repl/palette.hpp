// The command palette: completions offered above the input box while the
// user types a slash command or an @file word, with the project file list
// behind the "@" completion.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repl/input_box.hpp"
#include "repl/messages.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"
#include "widget/input.hpp"

namespace dovrel::repl {

/// One palette entry.
struct Suggestion {
  std::string insert;  // written into the input when taken
  std::string label;   // left column
  std::string desc;    // right column; may be empty
};

/// Whether the palette completes files for `value`: its last word starts
/// with "@" and no slash command is being typed.
bool WantsFiles(std::string_view value);

/// What a key did to the palette.
enum class PaletteKey {
  Handled,  // the palette took it
  Submit,   // the input now holds a command to submit
};

struct Palette {
  /// The entries for `value` as it is (files only once listed).
  std::vector<Suggestion> Suggestions(std::string_view value) const;
  /// After every update: the entries for `value`, none while `hidden`, the
  /// cursor on one of them; an "@" word with no file list yet starts listing
  /// `cwd` with `list`.
  runtime::Cmd Sync(std::string_view value, bool hidden, const std::string& cwd,
                    const std::function<std::vector<std::string>(std::string_view)>& list);
  /// The palette's keys, on `input`; nullopt when `key` is not one of them.
  std::optional<PaletteKey> OnKey(const runtime::KeyMsg& key, widget::Input& input);
  /// Writes `entry` into `input` in place of the word being completed.
  void Apply(const Suggestion& entry, widget::Input& input);
  /// A listing of `cwd` arrived.
  void OnFiles(const FilesMsg& listed, const std::string& cwd);
  /// The project folder changed: the next "@" lists the new one.
  void ForgetFiles() { files.reset(); }
  std::string View(const std::vector<Suggestion>& shown, const ui::Styles& s) const;
  std::string View(const ui::Styles& s) const { return View(entries, s); }

  /// The entries as of the last update, which computes them once for its
  /// keys and the views drawn until the next.
  std::vector<Suggestion> entries;
  int pos = 0;                                    // kept inside `entries` by every update
  std::optional<std::vector<std::string>> files;  // project files; absent until listed
  bool listing_files = false;                     // a listing of the project folder is running
};

}  // namespace dovrel::repl
