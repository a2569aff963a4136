// Large pastes shown as one chip in the input ("[pasted text #1 · 240
// lines]") and kept whole beside it, and the limits a paste must keep. The
// input's edits treat a chip as one character; the text behind it goes
// with the request as a block of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dovrel::widget {

/// When a paste collapses into a chip, and how large one may be.
struct PasteRules {
  /// A paste of more lines than this becomes a chip; 0: lines never decide.
  int chip_lines = 0;
  /// A paste of more code points than this becomes a chip; 0: length never decides.
  int chip_chars = 0;
  /// Most bytes a chip may stand for; 0: no limit.
  std::size_t max_chip_bytes = 0;
};

/// One paste kept behind a chip. Numbers count the run's chips from 1.
struct PastedText {
  int number = 0;
  std::string text;

  /// "pasted text #N": the name its block is sent under.
  std::string Name() const;
  /// "[pasted text #N · 240 lines]", or "· 1,500 chars" for a single line.
  std::string Label() const;
};

/// What became of one paste.
struct PasteOutcome {
  enum class Kind { Inserted, Collapsed, Refused };
  Kind kind = Kind::Inserted;
  /// A refusal's measure: `size` and `limit` in bytes (`bytes`) or code points.
  std::size_t size = 0;
  std::size_t limit = 0;
  bool bytes = false;
};

/// Lines of `text` as a reader counts them: a final line break starts no line.
std::size_t CountLines(std::string_view text);

/// `n` with thousands separated by commas ("153,600").
std::string Grouped(std::size_t n);

}  // namespace dovrel::widget
