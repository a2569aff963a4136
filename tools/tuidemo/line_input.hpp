// A one-line text input for the demo screen: grapheme-aware editing with the
// terminal's cursor and horizontal scrolling. Deliberately small; the chat
// screen has its own multi-line widget.
#pragma once

#include <string>
#include <vector>

#include "runtime/program.hpp"

namespace dovrel::tuidemo {

class LineInput {
 public:
  /// Applies an editing key; returns false for keys it does not use.
  bool OnKey(const runtime::KeyMsg& key);
  /// Inserts pasted text at the cursor (line breaks become spaces).
  void Insert(std::string_view text);
  std::string Value() const;
  void Clear();
  /// The text in `cells` columns, the terminal's cursor marked in it.
  std::string View(int cells) const;

 private:
  std::vector<std::string> clusters_;  // one entry per user-perceived character
  size_t cursor_ = 0;
};

}  // namespace dovrel::tuidemo
