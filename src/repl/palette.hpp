// The command palette: completions offered above the input box while the
// user types a slash command or an @file word, with the project file list
// behind the "@" completion.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repl/input_box.hpp"
#include "repl/messages.hpp"
#include "repl/services.hpp"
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

/// How long after start the project folder is walked ahead of the first
/// "@": the loop draws the first frame in its first step, right after Init,
/// so it is out before this is due and the walk never holds it back.
inline constexpr std::chrono::milliseconds kWalkAheadAfter{10};

/// What a key did to the palette.
enum class PaletteKey {
  Handled,  // the palette took it
  Submit,   // the input now holds a command to submit
};

struct Palette {
  /// The entries for `value` as it is (files only once listed).
  std::vector<Suggestion> Suggestions(std::string_view value) const;
  /// After every update: the entries for `value`, none while `hidden`, the
  /// cursor on one of them; an "@" word with no file list yet lists `cwd`:
  /// from the walk done ahead when it still holds (waiting for it while it
  /// runs), else by walking it now.
  runtime::Cmd Sync(std::string_view value, bool hidden, const std::string& cwd, const Services& services);
  /// The palette's keys, on `input`; nullopt when `key` is not one of them.
  std::optional<PaletteKey> OnKey(const runtime::KeyMsg& key, widget::Input& input);
  /// Writes `entry` into `input` in place of the word being completed.
  void Apply(const Suggestion& entry, widget::Input& input);
  /// A listing of `cwd` arrived.
  void OnFiles(const FilesMsg& listed, const std::string& cwd);
  /// Walks `cwd` ahead of the first "@" once the screen has drawn its first
  /// frame, so that "@" finds the list ready.
  static runtime::Cmd WalkAheadSoon(const std::string& cwd);
  /// Starts the walk ahead of `due.cwd` unless its files are listed or
  /// being listed already.
  runtime::Cmd OnWalkAhead(const WalkAheadMsg& due, const std::string& cwd, const Services& services);
  /// The walk ahead ended: kept for the first "@" of its folder; one that
  /// found a folder just changed is tried once more when that has settled.
  runtime::Cmd OnWalkedAhead(const WalkedAheadMsg& walked, const std::string& cwd);
  /// The project folder changed to `cwd`: the next "@" lists it, walked
  /// ahead from now.
  runtime::Cmd ForgetFiles(const std::string& cwd);
  std::string View(const std::vector<Suggestion>& shown, const ui::Styles& s) const;
  std::string View(const ui::Styles& s) const { return View(entries, s); }

  /// The entries as of the last update, which computes them once for its
  /// keys and the views drawn until the next.
  std::vector<Suggestion> entries;
  int pos = 0;                                    // kept inside `entries` by every update
  std::optional<std::vector<std::string>> files;  // project files; absent until listed
  bool listing_files = false;                     // a listing of the project folder is running
  std::optional<std::string> walking_ahead;       // the folder being walked ahead, while that runs
  WalkedAheadMsg ahead;                           // the last walk done ahead; its `walk` unset when none
  bool walked_again = false;                      // the walk ahead of this folder was retried
};

}  // namespace dovrel::repl
