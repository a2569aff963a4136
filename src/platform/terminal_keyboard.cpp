/*
 * Recognises the keyboard reply by its final "u" after at least one digit.
 */
#include "platform/terminal_keyboard.hpp"

namespace dovrel::platform {

bool HasKittyKeyboardAnswer(std::string_view answers) {
  constexpr std::string_view kIntro = "\x1b[?";
  // Device attributes share the introducer, so a mismatch moves on: in "ESC[?62c ESC[?1u" the
  // second one matches.
  for (std::size_t at = answers.find(kIntro); at != std::string_view::npos; at = answers.find(kIntro, at + 1)) {
    std::size_t i = at + kIntro.size();
    while (i < answers.size() && answers[i] >= '0' && answers[i] <= '9') ++i;
    if (i > at + kIntro.size() && i < answers.size() && answers[i] == 'u') return true;
  }
  return false;
}

}  // namespace dovrel::platform
