#include "ui/icons.hpp"

namespace dovrel::ui {

Icons NewIcons(bool nerd_font) {
  Icons icons{"◆", "❯", "•", "✓", "✗", "!", "▸", "▸", "▸", "▸", "▸", "▰", "▱"};
  if (nerd_font) {
    icons.Folder = "\uF07C";   // open folder
    icons.Model = "\uF2DB";    // microchip
    icons.Plan = "\uF005";     // star
    icons.Credits = "\uF0E7";  // bolt
    icons.User = "\uF007";     // user
  }
  return icons;
}

}  // namespace dovrel::ui
