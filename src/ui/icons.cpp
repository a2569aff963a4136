#include "ui/icons.hpp"

namespace dovrel::ui {

Icons NewIcons(bool nerd_font) {
  Icons icons{"◆", "❯", "•", "✓", "✗", "!", "▸", "▸", "▸", "▸", "▸", "▰", "▱", "─"};
  if (nerd_font) {
    icons.folder = "\uF07C";   // open folder
    icons.model = "\uF2DB";    // microchip
    icons.plan = "\uF005";     // star
    icons.credits = "\uF0E7";  // bolt
    icons.user = "\uF007";     // user
  }
  return icons;
}

}  // namespace dovrel::ui
