// The program loop. One thread owns the model, the renderer and the key
// decoder; it sleeps in Terminal::Read until input, a resize, a message from
// a command (which wakes it), the next timer, the esc time-out or the next
// frame is due. Commands run on the shared executor and post their message
// (a Stream each of its messages) into a mailbox that is closed when the
// program ends, so late messages are dropped instead of touching a model
// that has moved on. The loop takes all the mail at once and draws at most
// once per frame, whatever number of messages came in it; a frame that
// answers the user (a key, a command's result, a stream's end: the answer
// esc stopped) is drawn at once instead of waiting out the frame rate.
//
// Inline, every frame that shows the cursor ends with a cursor position
// query. On a resize the loop asks again and draws nothing until the answer
// comes (or a short time-out passes): the rows reported before and after
// tell the renderer whether the terminal re-flowed the live region, so it
// erases exactly the region's rows. After every frame the terminal's restore sequence is set to
// erase the region, so a signal that ends the process leaves no debris.
#include "runtime/program.hpp"

#include <fmt/format.h>

#include <exception>
#include <map>
#include <stdexcept>

#include "platform/terminal.hpp"
#include "platform/terminal_info.hpp"
#include "runtime/dispatcher.hpp"
#include "runtime/executor.hpp"
#include "runtime/key_decoder.hpp"
#include "runtime/mailbox.hpp"
#include "runtime/renderer.hpp"

namespace dovrel::runtime {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kAskCursor = "\x1b[6n";
// The kitty keyboard protocol's flags: push "disambiguate" (1), pop it again.
constexpr std::string_view kPushKeyFlags = "\x1b[>1u";
constexpr std::string_view kPopKeyFlags = "\x1b[<u";
// A terminal that leaves this many queries unanswered is not asked any more.
constexpr int kMaxUnanswered = 4;
// How long a resize waits for the terminal to say where the cursor went.
constexpr std::chrono::milliseconds kLocateTimeout{500};

// kitty leaves its cursor on the last row when a resize re-flows rows into
// its scroll-back (its own variables also reach programs in a multiplexer
// started from it, which is then the terminal that counts).
bool ParksCursorOnReflow() {
  for (const char* multiplexer : {"TMUX", "STY", "ZELLIJ"}) {
    if (platform::GetEnv(multiplexer)) return false;
  }
  return platform::GetEnv("KITTY_WINDOW_ID").has_value() || platform::GetEnv("TERM") == "xterm-kitty";
}

struct Timer {
  std::function<Msg(Clock::time_point)> make;
  SequenceRef seq;
};

class Loop final : public DispatchHost {
 public:
  Loop(const Context& ctx, Model& model, platform::Terminal& terminal, const Options& options)
      : ctx_(ctx),
        terminal_(terminal),
        renderer_(options.alt_screen, options.report_focus, ParksCursorOnReflow()),
        dispatcher_(model, *this),
        model_(model),
        decoder_(options.disambiguate_keys),
        mailbox_(std::make_shared<Mailbox>([&terminal] { terminal.Wake(); })),
        frame_interval_(std::chrono::nanoseconds(1'000'000'000 / (options.fps > 0 ? options.fps : 60))),
        alt_screen_(options.alt_screen),
        disambiguate_keys_(options.disambiguate_keys) {}

  Result<> Run();

  void Spawn(Cmd cmd, SequenceRef seq) override {
    if (const StreamWork* stream = StreamOf(cmd)) {
      SpawnStream(*stream, std::move(seq), mailbox_);
      return;
    }
    Executor::Shared().Submit([cmd = std::move(cmd), seq = std::move(seq), mailbox = mailbox_] {
      Envelope e;
      e.seq = seq;
      try {
        e.msg = cmd();
      } catch (...) {
        e.failure = std::current_exception();
      }
      mailbox->Post(std::move(e));
    });
  }
  void Print(std::string text) override {
    renderer_.Print(text);
    dirty_ = true;
  }
  // A terminal that fails to take these fails the next frame as well.
  void Write(std::string bytes) override { (void)terminal_.Write(bytes); }
  void HandOver(std::function<Msg()> run, SequenceRef seq) override;
  void Schedule(TickRequestMsg request, SequenceRef seq) override {
    timers_.emplace(Clock::now() + request.after, Timer{std::move(request.make), std::move(seq)});
  }

 private:
  Result<> Serve();
  Result<> Step();
  void Resize();
  void DeliverInput(std::vector<InputEvent> events);
  void OnReport(const CursorReport& report);
  void AskCursor(std::string& out);
  Result<> StartLocating(Clock::time_point now);
  void UpdateRestore();
  void FireTimers(Clock::time_point now);
  std::optional<std::chrono::milliseconds> WaitTime(Clock::time_point now) const;
  Result<> Draw();
  /// What undoes Begin: the renderer's own, and the key flags popped.
  std::string Restore() const;

  const Context& ctx_;
  platform::Terminal& terminal_;
  Renderer renderer_;
  Dispatcher dispatcher_;
  Model& model_;
  KeyDecoder decoder_;
  std::shared_ptr<Mailbox> mailbox_;
  std::multimap<Clock::time_point, Timer> timers_;
  Clock::duration frame_interval_;
  Clock::time_point next_frame_{};
  bool dirty_ = true;
  bool draw_now_ = false;  // what is to be drawn answers the user: not held back by the frame rate
  const bool alt_screen_;
  const bool disambiguate_keys_;
  int unanswered_ = 0;             // cursor queries sent and not answered yet
  std::optional<int> row_;         // the cursor's row after the last frame, when known
  std::optional<int> row_before_;  // ... before the resize being located
  std::optional<Clock::time_point> locating_until_;
  std::string restore_;  // what the terminal writes when it is restored
};

Result<> Loop::Run() {
  restore_ = Restore();
  auto raw = platform::RawMode::Enter(terminal_, restore_);
  if (!raw) return Fail(Error::Wrap("start terminal", raw.error()));
  std::string begin = renderer_.Begin();
  if (disambiguate_keys_) begin += kPushKeyFlags;
  if (auto r = terminal_.Write(begin); !r) return r;
  int hook = ctx_.OnDone([mailbox = mailbox_] { mailbox->Wake(); });

  Result<> result;
  bool clean_end = false;
  try {
    result = Serve();
    // A quit or a cancelled context still shows the last view and whatever
    // was printed just before; a failure leaves the screen as it is.
    clean_end = result.has_value() || (ctx_.Done() && result.error().Is(ctx_.Err()));
    if (clean_end) {
      // The last view prints what is still queued above; then the region goes.
      std::string out = renderer_.Render(model_.View());
      out += renderer_.Finish();
      if (auto r = terminal_.Write(out); !r) result = r;
      UpdateRestore();
    }
  } catch (const std::exception& e) {
    result = Fail(fmt::format("screen model failed: {}", e.what()));
  } catch (...) {
    result = Fail("screen model failed: unknown exception");
  }
  mailbox_->Close();
  ctx_.RemoveOnDone(hook);
  return result;  // `raw` restores the terminal on the way out
}

Result<> Loop::Serve() {
  Resize();
  dispatcher_.Init();
  dispatcher_.Deliver(WindowSizeMsg{renderer_.Width(), renderer_.Height()});
  while (!dispatcher_.Quit()) {
    if (ctx_.Done()) return Fail(ctx_.Err());
    if (auto r = Step(); !r) return r;
  }
  return {};
}

Result<> Loop::Step() {
  auto input = terminal_.Read(mailbox_->Sleep(WaitTime(Clock::now())));
  mailbox_->Awake();
  if (!input) return Fail(input.error());
  Clock::time_point now = Clock::now();
  DeliverInput(decoder_.Feed(input->bytes, now));
  if (input->resized) {
    Resize();
    dispatcher_.Deliver(WindowSizeMsg{renderer_.Width(), renderer_.Height()});
    dirty_ = true;
    if (auto r = StartLocating(now); !r) return r;
  }
  DeliverInput(decoder_.Timeout(now));
  if (locating_until_ && now >= *locating_until_) {  // no answer: locate without it
    renderer_.Locate(row_before_, std::nullopt);
    locating_until_.reset();
  }
  for (Envelope& e : mailbox_->Take()) {
    if (e.failure) std::rethrow_exception(e.failure);
    // A command's result or a stream's end is what something the user did
    // led to (an answer stopped by esc, a finished request): it shows at
    // once. A stream's pieces and the timers keep to the frame rate.
    draw_now_ = draw_now_ || !e.flow || e.last;
    dispatcher_.Deliver(std::move(e.msg), std::move(e.seq));
    mailbox_->Handled(e);
    dirty_ = true;
  }
  FireTimers(now);
  if (dirty_ && (now >= next_frame_ || draw_now_) && !locating_until_ && !dispatcher_.Quit()) return Draw();
  return {};
}

Result<> Loop::StartLocating(Clock::time_point now) {
  if (alt_screen_) return {};
  // Without a report since the last frame (a frame that hides the cursor
  // asks nothing), where the frames left the cursor.
  if (!locating_until_) row_before_ = unanswered_ == 0 && row_ ? row_ : renderer_.RestRow();
  if (unanswered_ >= kMaxUnanswered) {  // a terminal that does not answer
    renderer_.Locate(row_before_, std::nullopt);
    return {};
  }
  std::string ask;
  AskCursor(ask);
  locating_until_ = now + kLocateTimeout;
  return terminal_.Write(ask);
}

void Loop::AskCursor(std::string& out) {
  out += kAskCursor;
  decoder_.AwaitReport();
  ++unanswered_;
  row_.reset();
}

// Answers come in the order of the queries: the one that leaves none
// unanswered tells where the cursor is now.
void Loop::OnReport(const CursorReport& report) {
  unanswered_ = std::max(unanswered_ - 1, 0);
  if (unanswered_ > 0) return;
  row_ = report.row;
  if (locating_until_) {
    renderer_.Locate(row_before_, report.row);
    locating_until_.reset();
    dirty_ = true;
    return;
  }
  renderer_.Anchor(report.row);
  if (renderer_.Floating()) dirty_ = true;
}

void Loop::UpdateRestore() {
  std::string restore = renderer_.Clear() + Restore();
  if (restore == restore_) return;
  restore_ = std::move(restore);
  terminal_.SetRestoreSequence(restore_);
}

void Loop::HandOver(std::function<Msg()> run, SequenceRef seq) {
  // Whatever is queued above goes out first; then the region goes.
  std::string out = renderer_.Render(model_.View()) + renderer_.Finish();
  (void)terminal_.Write(out);
  UpdateRestore();
  terminal_.Restore();
  Msg msg = run();
  if (auto raw = terminal_.EnterRaw(restore_); !raw) throw std::runtime_error(raw.error().Message());
  std::string begin = renderer_.Begin();
  if (disambiguate_keys_) begin += kPushKeyFlags;
  (void)terminal_.Write(begin);
  renderer_.Invalidate();
  unanswered_ = 0;
  row_.reset();
  dirty_ = true;
  dispatcher_.Deliver(std::move(msg), std::move(seq));
}

std::string Loop::Restore() const {
  std::string out = renderer_.Restore();
  if (disambiguate_keys_) out += kPopKeyFlags;
  return out;
}

void Loop::Resize() {
  auto size = terminal_.Size();
  // Without a size (output redirected) draw as a classic 80x24 terminal.
  platform::TerminalSize s = size ? *size : platform::TerminalSize{80, 24};
  renderer_.Resize(s.width, s.height);
}

void Loop::DeliverInput(std::vector<InputEvent> events) {
  for (InputEvent& ev : events) {
    if (const auto* report = std::get_if<CursorReport>(&ev)) {
      OnReport(*report);
      continue;
    }
    std::visit([&](auto& m) { dispatcher_.Deliver(std::move(m)); }, ev);
    dirty_ = true;
    draw_now_ = true;  // a key shows what it did at once
  }
}

void Loop::FireTimers(Clock::time_point now) {
  while (!timers_.empty() && timers_.begin()->first <= now && !dispatcher_.Quit()) {
    Timer t = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    dispatcher_.Deliver(t.make(now), std::move(t.seq));
    dirty_ = true;
  }
}

std::optional<std::chrono::milliseconds> Loop::WaitTime(Clock::time_point now) const {
  std::optional<Clock::time_point> until;
  auto earliest = [&](Clock::time_point t) { until = until ? std::min(*until, t) : t; };
  if (!timers_.empty()) earliest(timers_.begin()->first);
  if (auto d = decoder_.Deadline()) earliest(*d);
  if (dirty_ && !locating_until_) earliest(draw_now_ ? now : next_frame_);
  if (locating_until_) earliest(*locating_until_);
  if (!until) return std::nullopt;
  if (*until <= now) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(*until - now);
}

Result<> Loop::Draw() {
  dirty_ = false;
  draw_now_ = false;
  std::string out = renderer_.Render(model_.View());
  // Only a frame that reached the terminal counts against the rate: a key
  // that changes nothing on screen (esc stopping an answer) must not hold
  // back the frame that shows what it caused a moment later.
  if (out.empty()) return {};
  next_frame_ = Clock::now() + frame_interval_;
  // Without a cursor shown it rests on the region's first row, which a
  // resize cannot hide: no need to ask (and be woken by the answer) on every
  // frame of a streaming answer, only until the region's place is known.
  if (!alt_screen_ && (renderer_.Cursor() || !renderer_.RestRow()) && unanswered_ < kMaxUnanswered) {
    AskCursor(out);
  } else {
    row_.reset();
  }
  if (auto r = terminal_.Write(out); !r) return r;
  UpdateRestore();
  return {};
}

}  // namespace

Result<> Run(const Context& ctx, Model& model, platform::Terminal& terminal, const Options& options) {
  if (ctx.Done()) return Fail(ctx.Err());
  return Loop(ctx, model, terminal, options).Run();
}

Result<> Run(const Context& ctx, Model& model, const Options& options) {
  auto terminal = platform::OpenTerminal();
  if (!terminal) return Fail(Error::Wrap("open terminal", terminal.error()));
  return Run(ctx, model, **terminal, options);
}

}  // namespace dovrel::runtime
