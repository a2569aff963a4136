#include "platform/terminal_background.hpp"

#include "platform/terminal_keyboard.hpp"

namespace dovrel::platform {

// The Windows console cannot be asked for its colours through escape
// sequences; answers keep the dark palette unless the setting says otherwise.
std::optional<std::string> QueryBackgroundColor(int /*input*/, int /*output*/, std::chrono::milliseconds /*wait*/) {
  return std::nullopt;
}

// Nor for its keyboard protocol: keys keep the console's VT forms.
bool QueryKittyKeyboard(int /*input*/, int /*output*/, std::chrono::milliseconds /*wait*/) { return false; }

}  // namespace dovrel::platform
