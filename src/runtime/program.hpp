// The Elm-style terminal runtime. A screen model answers three questions:
// what to do first (`Init`), how a message changes it (`Update`), and what it
// looks like (`View`). Messages arrive one at a time on the program's loop,
// so a model is never touched from two threads and needs no lock. Work that
// blocks (HTTP, timers) is a command: a function run off the loop whose
// result comes back as exactly one message (or none); work that reports as
// it goes (a streamed answer) is a Stream, which posts many.
#pragma once

#include <any>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::platform {
class Terminal;
}

namespace dovrel::runtime {

/// Any value; screen models tell their messages apart with `std::any_cast`.
using Msg = std::any;

/// A unit of background work yielding one message; an empty Msg means none.
/// An empty Cmd means "nothing to do".
using Cmd = std::function<Msg()>;

// --- Messages the runtime sends to models --------------------------------

/// A key press. `key` names it: printable text as itself ("a", "É", "世", "👍",
/// one grapheme cluster; the space bar is " "), otherwise "enter", "tab",
/// "shift+tab", "esc", "backspace", "delete", "insert", "up", "down", "left",
/// "right", "home", "end", "pgup", "pgdown", "f1".."f12", "ctrl+a".."ctrl+z"
/// ("ctrl+j" is the line feed, distinct from "enter"; "ctrl+h" is a key of
/// its own, backspace being "backspace"), "ctrl+space", "ctrl+\",
/// "ctrl+]", "ctrl+^", "ctrl+_", with modifiers prefixed in the order
/// ctrl+alt+shift ("alt+enter", "ctrl+left", "alt+x", "alt+X",
/// "ctrl+alt+a", "shift+up"). A key with alt has `alt` set and no `text`.
struct KeyMsg {
  std::string key;
  /// The text a printable key inserts (empty for named keys).
  std::string text;
  bool alt = false;
  friend bool operator==(const KeyMsg&, const KeyMsg&) = default;
};

/// Text pasted with bracketed paste, delivered whole.
struct PasteMsg {
  std::string text;
  friend bool operator==(const PasteMsg&, const PasteMsg&) = default;
};

/// The terminal window gained or lost the focus. Sent only by terminals
/// that report it, and only while `Options::report_focus` asks them to.
struct FocusMsg {
  bool focused = false;
  friend bool operator==(const FocusMsg&, const FocusMsg&) = default;
};

/// The terminal's size, sent at start and after every resize.
struct WindowSizeMsg {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSizeMsg&, const WindowSizeMsg&) = default;
};

// --- Messages models send to the runtime (through commands) ---------------

struct QuitMsg {};
struct BatchMsg {
  std::vector<Cmd> cmds;
};
struct SequenceMsg {
  std::vector<Cmd> cmds;
};
struct PrintMsg {
  std::string text;
};
struct WriteMsg {
  std::string bytes;
};
struct HandOverMsg {
  std::function<Msg()> run;
};
struct TickRequestMsg {
  std::chrono::steady_clock::duration after;
  std::function<Msg(std::chrono::steady_clock::time_point)> make;
};

/// A command that yields `msg` at once. Like the commands below it never
/// blocks, so the runtime runs it on the loop instead of a background thread.
Cmd Emit(Msg msg);
/// Ends the program after the current update.
Cmd Quit();
/// Runs all commands at once; empty commands are skipped. Inside a Sequence,
/// the next step starts once the batch has been started, not finished.
Cmd Batch(std::vector<Cmd> cmds);
/// Runs commands one after another, each after the previous one's message was
/// handled (a nested Sequence counts as handled when it has run to its end;
/// a Tick when its message was handled).
Cmd Sequence(std::vector<Cmd> cmds);
/// Prints `text` (and a line break) above the live region, into the scroll-back.
/// Printed lines are not clipped: long ones wrap in the terminal.
/// In alternate-screen mode the text is dropped.
Cmd Println(std::string text);
/// Writes `bytes` to the terminal as they are, between two frames: for a
/// sequence the terminal acts on (OSC 52 setting the clipboard), never for
/// text, which goes through Println. Only the loop writes to the terminal,
/// so such a sequence never lands inside a frame.
Cmd WriteTerminal(std::string bytes);
/// Hands the terminal over to `run` (an editor the user works in): the live
/// region is erased and the terminal's own mode restored (raw mode left,
/// bracketed paste and key flags off, the cursor shown); `run` runs on the
/// loop, which waits meanwhile; then the program's mode comes back, the view
/// is drawn anew and `run`'s message is delivered.
Cmd HandOver(std::function<Msg()> run);
/// After `after`, delivers `make(now)`. Served by the loop's timer, not a sleeping thread.
Cmd Tick(std::chrono::steady_clock::duration after, std::function<Msg(std::chrono::steady_clock::time_point)> make);

/// How a Stream's work hands its messages to the program loop.
class Post {
 public:
  virtual ~Post() = default;
  /// Queues `msg` for the loop, after the ones posted before. Waits while
  /// `bound` of this work's messages are posted and not yet handled, so a
  /// producer faster than the screen goes at the screen's pace. False, with
  /// `msg` dropped, once the program has ended: the work should stop then.
  virtual bool operator()(Msg msg) = 0;
};

/// How many of a Stream's messages may wait for the loop, unless it says.
inline constexpr std::size_t kStreamBound = 128;

/// Background work that reports many messages: `work` runs off the loop and
/// posts them through its Post, straight into the loop's mailbox (no thread
/// or queue of its own, no command re-issued per message). A message may
/// wait up to `latency` for the loop to wake on its own (its next timer or
/// frame) before it wakes the loop: messages that come closer together are
/// handled together, for one wake-up and one drawing. What the work returns
/// is its last message (empty for none), due at once; inside a Sequence the
/// next step starts once that one was handled. An exception escaping `work`
/// ends the program like one escaping any command. Called directly, outside
/// a program, the work runs on the calling thread and every post is refused.
Cmd Stream(std::function<Msg(Post&)> work, std::size_t bound = kStreamBound,
           std::chrono::milliseconds latency = std::chrono::milliseconds(0));

/// Put in a view where the terminal's own cursor should show (an input's
/// insertion point): the runtime removes it, places the cursor there and
/// shows it, so the terminal blinks it without a single byte from us. A view
/// without it hides the cursor. It takes no cells (an application program
/// command that styling and width measuring skip like any escape sequence).
inline constexpr std::string_view kCursorMark = "\x1b_dovrel-cursor\x1b\\";

class Model {
 public:
  virtual ~Model() = default;
  virtual Cmd Init() = 0;
  virtual Cmd Update(const Msg& msg) = 0;
  /// What the screen shows for the state as it is: drawing changes nothing.
  virtual std::string View() const = 0;
};

struct Options {
  /// Full-screen on the alternate buffer (left on exit) instead of inline.
  bool alt_screen = false;
  /// Frames per second cap of the renderer for what the program does on its
  /// own (a stream's pieces, timers); what answers the user (a key, a
  /// command's result, a stream's end) is drawn at once.
  int fps = 60;
  /// Asks the terminal to report focus changes (DEC mode 1004) as FocusMsg;
  /// switched off again on every way out.
  bool report_focus = false;
  /// Asks the terminal to report keys by the kitty keyboard protocol's first
  /// level ("disambiguate": shift+enter, ctrl+i and a lone esc told apart,
  /// esc without a time-out) while the program runs; the terminal's own mode
  /// comes back on every way out. Only for a terminal that said it speaks it.
  bool disambiguate_keys = false;
};

/// Runs `model` on the terminal until it quits or `ctx` ends. The terminal is
/// restored on every way out. Cancellation of `ctx` is returned as ctx's
/// error (recognisable with IsCanceled); a failing terminal as an error; an
/// exception escaping the model (or one of its commands) as an error
/// "screen model failed: <what>". Commands still running when the program
/// ends are not waited for; their messages are dropped.
///
/// The first messages are Init's command's, then a WindowSizeMsg; views are
/// drawn at most `fps` times a second, except that a key, a command's result
/// and a stream's last message show at once, and nothing is written (nor
/// counted against the rate) while the view stays the same. Inline, a view's lines are clipped to the terminal width,
/// and to the terminal height keeping the bottom lines; on the alternate
/// screen, to the height keeping the top lines. An empty view draws nothing.
/// An inline run ends by erasing its live region, whatever ends it (a
/// fatal signal included), so only what was printed above stays.
Result<> Run(const Context& ctx, Model& model, const Options& options = {});
/// The same on a given terminal (tests use a scripted one).
Result<> Run(const Context& ctx, Model& model, platform::Terminal& terminal, const Options& options = {});

}  // namespace dovrel::runtime
