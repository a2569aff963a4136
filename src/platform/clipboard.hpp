// Putting text on the system clipboard for "/copy". Desktop sessions have a
// clipboard program or API; a terminal reached over SSH or inside tmux often
// has neither, but the terminal itself can take the text through the OSC 52
// escape sequence, so that is the last resort.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform {

/// Puts `text` on the clipboard. POSIX: the first of `wl-copy` (when
/// $WAYLAND_DISPLAY is set), `xclip -selection clipboard` or `xsel
/// --clipboard --input` (when $DISPLAY is set) found on $PATH, started
/// without a shell with the text on its standard input and waited for (at
/// most 3 seconds). Windows: the Win32 clipboard as Unicode text. Error: the
/// failing program's error, or "no clipboard available". Blocks the caller;
/// writes nothing to the terminal.
Result<> WriteClipboard(std::string_view text);

/// The last resort when WriteClipboard fails: what to write to the terminal
/// so that it puts `text` on the clipboard (the terminal may still ignore
/// it: that cannot be detected). POSIX: the OSC 52 sequence (wrapped for
/// tmux inside tmux) when standard output is a terminal. Windows: never
/// needed (nullopt). Written by whoever owns the terminal's output, so that
/// it cannot land inside a frame.
std::optional<std::string> TerminalClipboard(std::string_view text);

/// The OSC 52 "set clipboard" sequence carrying `text` in base64. With
/// `tmux` it is wrapped in tmux's DCS passthrough (every ESC doubled) so it
/// reaches the terminal outside tmux.
std::string Osc52(std::string_view text, bool tmux);

}  // namespace dovrel::platform
