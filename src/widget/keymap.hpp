// Which key names (as the runtime's KeyMsg spells them) trigger which edit.
// Every action takes a list so a caller can rebind one without touching the
// others: the chat screen keeps "enter" for sending and moves the line break
// to "alt+enter" and "ctrl+j".
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::widget {

struct KeyMap {
  std::vector<std::string> character_forward{"right", "ctrl+f"};
  std::vector<std::string> character_backward{"left", "ctrl+b"};
  std::vector<std::string> word_forward{"alt+right", "ctrl+right", "alt+f"};
  std::vector<std::string> word_backward{"alt+left", "ctrl+left", "alt+b"};
  std::vector<std::string> line_next{"down", "ctrl+n"};
  std::vector<std::string> line_previous{"up", "ctrl+p"};
  std::vector<std::string> line_start{"home", "ctrl+a"};
  std::vector<std::string> line_end{"end", "ctrl+e"};
  std::vector<std::string> input_begin{"ctrl+home", "alt+<"};
  std::vector<std::string> input_end{"ctrl+end", "alt+>"};
  std::vector<std::string> delete_character_backward{"backspace", "ctrl+h"};
  std::vector<std::string> delete_character_forward{"delete", "ctrl+d"};
  std::vector<std::string> delete_word_backward{"alt+backspace", "ctrl+w"};
  std::vector<std::string> delete_word_forward{"alt+delete", "alt+d"};
  std::vector<std::string> delete_before_cursor{"ctrl+u"};
  std::vector<std::string> delete_after_cursor{"ctrl+k"};
  std::vector<std::string> insert_newline{"enter"};

  /// True when some action is bound to `key`.
  bool Binds(std::string_view key) const {
    for (const auto* keys :
         {&character_forward, &character_backward, &word_forward, &word_backward, &line_next, &line_previous,
          &line_start, &line_end, &input_begin, &input_end, &delete_character_backward, &delete_character_forward,
          &delete_word_backward, &delete_word_forward, &delete_before_cursor, &delete_after_cursor, &insert_newline}) {
      if (std::ranges::find(*keys, key) != keys->end()) return true;
    }
    return false;
  }
};

}  // namespace dovrel::widget
