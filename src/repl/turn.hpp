// One turn of the conversation: the request goes out with the system prompt
// and the whole conversation, a background task posts the answer's pieces,
// each frame lays out what came, and the end prints, records and explains.
// The screen holds one `Turn` and hands it the conversation and the display;
// what the end leaves for the rest of the screen comes back as `TurnEnd`.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "client/pacing.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "markdown/answer_presenter.hpp"
#include "repl/conversation.hpp"
#include "repl/display.hpp"
#include "repl/messages.hpp"
#include "repl/notify.hpp"
#include "repl/services.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"
#include "widget/paste.hpp"

namespace dovrel::repl {

/// How a streamed answer reaches the screen: read and shown by its frames.
inline constexpr client::Pacing kScreenPacing = client::FramePacing(kFramePeriod);

/// What a request to send is made of: the words shown in the echo, the text
/// sent (with its attachment blocks), the attached paths and the refused
/// `@` words.
struct Request {
  std::string display;
  std::string prompt;
  std::vector<std::string> files;
  std::vector<std::string> refused;
};

/// What the start of a turn needs besides the conversation.
struct TurnStart {
  Context parent;  // the run's context; the turn's own is derived from it
  decltype(Services::chat_stream) chat;
  std::string cwd;  // the project folder, named in the system prompt
  markdown::Options render;
  Clock::time_point now;
  std::string echo_mark;  // before the request's words in the echo; empty: a blank line and "❯ "
};

/// What the end of a turn leaves for the rest of the screen.
struct TurnEnd {
  std::vector<runtime::Cmd> print;    // the answer and its footer, printed above
  bool answered = false;              // an answer joined the conversation: save it
  std::optional<std::string> notice;  // replaces the notice line when set
  bool rate_limited = false;          // the request goes back into the input, the countdown runs
};

struct Turn {
  /// Reads the files the request `text` names below `cwd` off the loop; its
  /// AttachedMsg, carrying `pasted` along, lets the turn start.
  runtime::Cmd ReadAttachments(std::string text, std::vector<widget::PastedText> pasted, std::string cwd,
                               const decltype(LocalEffects::attach)& attach);
  /// Appends the request to `chat` and starts streaming its answer: the
  /// echo printed above, the stream off the loop.
  runtime::Cmd Send(Conversation& chat, Request req, const TurnStart& start, const ui::Styles& s);
  /// A piece of the answer: appended, drawn at the next frame.
  void OnDelta(const DeltaMsg& delta);
  /// A frame tick: what came since the last frame is laid out, the final
  /// blocks of a long answer printed above; the next tick while the turn
  /// streams or the rate-limit wait lasts, none after (the chain ends).
  /// `header` goes over the answer.
  runtime::Cmd OnFrame(const FrameMsg& tick, Display& display, std::string_view header);
  /// The end of the stream: the answer joins `chat` (or a failed request
  /// leaves it), rendered under `header` and printed, and a failure is explained.
  TurnEnd Finish(const DoneMsg& done, Conversation& chat, Display& display, std::string_view header);
  /// The last request again: it and what followed leave `chat`; nullopt
  /// when there is none.
  static std::optional<Request> Retry(Conversation& chat);
  /// "esc", "ctrl+c": stops the request; its end arrives as a DoneMsg.
  void Cancel();
  /// Ends a turn that the end of the run cut off: what had arrived joins
  /// `chat`. True when an answer did, to be saved.
  bool Abandon(Conversation& chat);

  /// The streaming area: the waiting line, or the answer so far under its header.
  std::string View(const Display& display, std::string_view model_name) const;
  /// The rate-limit line while the wait lasts at `now`.
  std::string Countdown(const ui::Styles& s, Clock::time_point now) const;
  bool Waiting(Clock::time_point now) const { return now < retry_until; }
  /// Whole seconds of the rate-limit wait left at `now`, as the user counts them.
  std::int64_t SecondsLeft(Clock::time_point now) const;

  /// Explains a failure in `end`: the notice, or the rate-limit wait.
  void Explain(const Error& err, const ui::Styles& s, Clock::time_point now, TurnEnd& end);

  /// Told when an answer passed client::kMaxAnswerBytes.
  static constexpr std::string_view kAnswerCutNotice = "the answer passed 4 MiB: the rest was not kept";

  bool attaching = false;  // a request's files are being read: it is sent once they are in
  bool streaming = false;
  std::function<void()> cancel;  // cancels the current turn's request
  std::string answer;            // at most client::kMaxAnswerBytes
  bool cut = false;              // the answer passed the limit: the rest was dropped
  std::string reasoning;
  std::string live;                                        // what the live region shows of `answer`, at the last frame
  std::optional<markdown::AnswerPresenter> answer_stream;  // `answer` as shown; absent without a renderer
  bool dirty = false;                                      // `answer` or the width changed since `live`
  Clock::time_point started{};
  Clock::time_point retry_until{};  // end of a rate-limit wait; zero for none
  Notifier notifier;                // the word when a long answer is ready and the user looks elsewhere

 private:
  /// Lays out what came since the last frame; returns the final blocks of a
  /// long answer to print above ("" for none). `budget` is the answer's room.
  std::string LayOut(int budget, std::string_view header, Display& display);
};

}  // namespace dovrel::repl
