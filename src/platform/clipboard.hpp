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
/// it: that cannot be detected). POSIX: the OSC 52 sequence, wrapped for the
/// multiplexer it runs in, when standard output is a terminal. Windows:
/// never needed (nullopt). Written by whoever owns the terminal's output, so
/// that it cannot land inside a frame.
std::optional<std::string> TerminalClipboard(std::string_view text);

/// A terminal multiplexer between the program and the terminal: it eats
/// escape sequences it does not know unless they come wrapped.
enum class Multiplexer { kNone, kTmux, kScreen };

/// The multiplexer of this session: tmux when $TMUX is set, GNU screen when
/// $STY is set (tmux wins when both are). $TERM says nothing: over SSH from
/// inside tmux it still reads "screen" or "tmux", and the bare sequence is
/// what the tmux outside can take.
Multiplexer CurrentMultiplexer();

/// The OSC 52 "set clipboard" sequence carrying `text` in base64, wrapped so
/// it reaches the terminal outside `mux`: for tmux the bare sequence (which
/// tmux acts on with `set-clipboard on`) followed by the same in tmux's DCS
/// passthrough (every ESC doubled; passed on with `allow-passthrough on`),
/// or for GNU screen DCS strings of at most 200 bytes each (screen cuts
/// longer ones), which screen passes on one after the other.
std::string Osc52(std::string_view text, Multiplexer mux);

}  // namespace dovrel::platform
