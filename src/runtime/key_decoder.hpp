// Turns the terminal's input bytes into key and paste messages. Pure and
// incremental: bytes may arrive split anywhere, and time is passed in, so a
// lone esc (which also starts every escape sequence) is told apart from a
// sequence by a short time-out instead of a sleep.
//
// Understood: printable UTF-8 (one message per grapheme cluster), C0 control
// keys, alt as an esc prefix, CSI and SS3 keys as xterm, tmux, screen,
// rxvt-unicode and the linux console send them (normal and application
// cursor mode, xterm modifier parameters, rxvt's $ ^ @ suffixes and
// lower-case shifted arrows, the console's "\e[[A" function keys), and
// bracketed paste, focus reports ("\e[I", "\e[O") and cursor position reports. Unknown sequences are dropped whole;
// invalid UTF-8 becomes U+FFFD.
// bracketed paste, cursor position reports, and the kitty keyboard
// protocol's key reports ("CSI … u", which tell shift+enter, ctrl+i and a
// lone esc apart). Unknown sequences are dropped whole; invalid UTF-8 becomes
// U+FFFD.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/program.hpp"

namespace dovrel::runtime {

/// The terminal's answer to a cursor position query ("\e[6n"), 1-based.
/// The runtime's own business: it never reaches a model.
struct CursorReport {
  int row = 0;
  int col = 0;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

using InputEvent = std::variant<KeyMsg, PasteMsg, FocusMsg, CursorReport>;

/// The two keys an esc prefix may stand for: "alt+/" is also esc pressed
/// just before "/" when both arrive in one read (esc, then "/exit" typed at
/// once). For a key with alt and one printable character: "esc" and that
/// character's key; nullopt for any other key. A screen with no alt binding
/// for the key takes these instead.
std::optional<std::array<KeyMsg, 2>> SplitEscPrefix(const KeyMsg& key);

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  /// How long an esc may wait for the rest of a sequence.
  static constexpr std::chrono::milliseconds kEscTimeout{50};
  /// How long a paste may go silent before its end marker. A marker that
  /// never comes (a garbled or cut-off paste) would otherwise swallow every
  /// later key, ctrl+c included: after this silence the paste ends as it stands.
  static constexpr std::chrono::seconds kPasteTimeout{5};

  KeyDecoder() = default;
  /// For a terminal asked for the kitty keyboard protocol (`disambiguated`):
  /// it reports esc and alt+key as "CSI … u", so a read of one lone esc byte
  /// is the esc key itself, sent the old way, and needs no time-out.
  explicit KeyDecoder(bool disambiguated) : disambiguated_(disambiguated) {}

  /// Decodes what `bytes` completes; `now` is when they arrived.
  std::vector<InputEvent> Feed(std::string_view bytes, Clock::time_point now);
  /// When bytes are waiting for more: the time to call `Timeout` at.
  std::optional<Clock::time_point> Deadline() const { return deadline_; }
  /// Once the deadline has passed, decodes what is waiting as it stands
  /// (a lone "\e" becomes "esc", an unfinished paste is delivered). Before
  /// it, returns nothing.
  std::vector<InputEvent> Timeout(Clock::time_point now);
  /// A cursor position query was sent: its answer "\e[1;5R" (row 1) is a
  /// report, not ctrl+f3. Answers on other rows are reports anyway.
  void AwaitReport() { ++awaited_reports_; }

 private:
  std::vector<InputEvent> Drain(bool final);
  bool DrainPaste(size_t& pos, std::vector<InputEvent>& out);
  InputEvent EndPaste();

  std::string pending_;
  std::optional<Clock::time_point> deadline_;
  bool in_paste_ = false;
  std::string paste_;
  int awaited_reports_ = 0;
  bool disambiguated_ = false;
};

}  // namespace dovrel::runtime
