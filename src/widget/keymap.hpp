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
  std::vector<std::string> CharacterForward{"right", "ctrl+f"};
  std::vector<std::string> CharacterBackward{"left", "ctrl+b"};
  std::vector<std::string> WordForward{"alt+right", "ctrl+right", "alt+f"};
  std::vector<std::string> WordBackward{"alt+left", "ctrl+left", "alt+b"};
  std::vector<std::string> LineNext{"down", "ctrl+n"};
  std::vector<std::string> LinePrevious{"up", "ctrl+p"};
  std::vector<std::string> LineStart{"home", "ctrl+a"};
  std::vector<std::string> LineEnd{"end", "ctrl+e"};
  std::vector<std::string> InputBegin{"ctrl+home", "alt+<"};
  std::vector<std::string> InputEnd{"ctrl+end", "alt+>"};
  std::vector<std::string> DeleteCharacterBackward{"backspace", "ctrl+h"};
  std::vector<std::string> DeleteCharacterForward{"delete", "ctrl+d"};
  std::vector<std::string> DeleteWordBackward{"alt+backspace", "ctrl+w"};
  std::vector<std::string> DeleteWordForward{"alt+delete", "alt+d"};
  std::vector<std::string> DeleteBeforeCursor{"ctrl+u"};
  std::vector<std::string> DeleteAfterCursor{"ctrl+k"};
  std::vector<std::string> InsertNewline{"enter"};

  /// True when some action is bound to `key`.
  bool Binds(std::string_view key) const {
    for (const auto* keys :
         {&CharacterForward, &CharacterBackward, &WordForward, &WordBackward, &LineNext, &LinePrevious, &LineStart,
          &LineEnd, &InputBegin, &InputEnd, &DeleteCharacterBackward, &DeleteCharacterForward, &DeleteWordBackward,
          &DeleteWordForward, &DeleteBeforeCursor, &DeleteAfterCursor, &InsertNewline}) {
      if (std::ranges::find(*keys, key) != keys->end()) return true;
    }
    return false;
  }
};

}  // namespace dovrel::widget
