/*
 * Runs the whole program loop against an emulated terminal, with the loop on a second thread while
 * the test thread types, resizes, cancels and watches the screen. A test fills the model's tables
 * before the loop starts, because the loop's thread calls them afterwards. While it runs, progress
 * is judged from what the terminal shows, often a count of logged messages that the view prints.
 * The model's log is read only once the run's future has been collected, which orders the two
 * threads. Most tests share a fixture for this; those that loop over several cases build a
 * terminal and model for each.
 */
#include "runtime/program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "runtime/fake_terminal.hpp"
#include "runtime/recorder.hpp"

namespace dovrel::runtime {
namespace {

using namespace std::chrono_literals;
using testing::FakeTerminal;
using testing::Note;
using testing::Recorder;
using testing::Say;
using testing::VtScreen;
using Rows = std::vector<std::string>;

// Waits (bounded) for something another thread does.
template <class F>
bool Eventually(F&& f) {
  // The deadline is looked at only after a failed check, and a sleep is always followed by another
  // check, so a condition that becomes true during the last pause still counts.
  auto until = std::chrono::steady_clock::now() + 5s;
  while (!f()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Two commands that can only finish when both run at the same time.
class Rendezvous {
 public:
  // The command keeps a pointer to this object, so the object must outlive each command it hands
  // out.
  Cmd Arrive(std::string name) {
    return [this, name] {
      std::unique_lock lock(mu_);
      ++arrived_;
      cv_.notify_all();
      // Waiting releases the mutex, which lets the second command in. The second arrival finds the
      // count at 2 and does not wait at all. Were the commands run one after the other, the first
      // would time out and answer "alone".
      bool met = cv_.wait_for(lock, 5s, [&] { return arrived_ >= 2; });
      return Msg(Note{name + (met ? " met" : " alone")});
    };
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int arrived_ = 0;
};

class ProgramTest : public ::testing::Test {
 protected:
  // The future is still valid when a failed ASSERT left the test before Finish. Cancelling first
  // lets the loop end; without it the wait could last forever, and the loop must be gone before
  // the model and terminal it uses are destroyed.
  ~ProgramTest() override {
    if (run_.valid()) {
      scope_.Cancel();
      run_.wait();
    }
  }
  void Start(Options options = {}) {
    // The options are copied into the task because it goes on after Start has returned; the model
    // and terminal are used in place through the fixture.
    run_ = std::async(std::launch::async,
                      [this, options] { return runtime::Run(scope_.Context(), model_, term_, options); });
  }
  // Ends a run started by Start. On a time-out it records the failure and cancels, so that get()
  // can return instead of hanging the whole test binary. get() empties the future, so call this
  // once per Start; the destructor then has nothing left to wait for.
  Result<> Finish() {
    if (run_.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "the program did not end";
      scope_.Cancel();
    }
    return run_.get();
  }
  Rows History() {
    return term_.WithScreen([](VtScreen& s) { return s.History(); });
  }
  // Matches a part of any row and polls, so the text must stay on the screen long enough to be
  // seen. With the recorder's default view only the newest log entry is drawn, and a quick later
  // message can replace the one waited for.
  bool Shows(const std::string& text) {
    return Eventually([&] {
      return term_.WithScreen([&](VtScreen& s) {
        for (const auto& row : s.Rows()) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      });
    });
  }
  // Exactly one entry into raw mode is expected, so this does not suit a run that hands the
  // terminal over: that enters raw mode a second time.
  void ExpectRestored() {
    EXPECT_FALSE(term_.Raw());
    EXPECT_EQ(term_.RawEntries(), 1);
    term_.WithScreen([](VtScreen& s) {
      EXPECT_TRUE(s.CursorVisible());
      EXPECT_FALSE(s.BracketedPaste());
      EXPECT_FALSE(s.FocusReports());
      EXPECT_FALSE(s.AltScreen());
      return 0;
    });
  }

  FakeTerminal term_{40, 10};
  Recorder model_;
  CancelScope scope_{Context::Background()};
  // Declared last and so destroyed first, before the scope, model and terminal that the running
  // task refers to.
  std::future<Result<>> run_;
};

TEST_F(ProgramTest, InitThenSizeThenKeysUntilQuit) {
  model_.init = [] { return Say("init"); };
  model_.on_key["q"] = [] { return Quit(); };
  // Draws the whole log instead of its last entry, so both "size" and "note init" stay visible
  // whichever came second. The five entries of this test fit the ten rows.
  model_.view = [](const Rows& log) {
    std::string v;
    for (const auto& entry : log) v += entry + "\n";
    return v;
  };
  Start();
  ASSERT_TRUE(Shows("size 40x10"));
  ASSERT_TRUE(Shows("note init"));
  term_.WithScreen([](VtScreen& s) {
    EXPECT_FALSE(s.CursorVisible()) << "hidden while running";
    EXPECT_TRUE(s.BracketedPaste());
    return 0;
  });
  term_.Type("a");
  // The terminal's sequence for an arrow key with a modifier: A is up, and 5 is 1 plus 4 for ctrl,
  // hence "key ctrl+up" below.
  term_.Type("\x1b[1;5A");
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
  // Init's background command may answer before or after the first size.
  Rows log = model_.log;
  std::erase(log, "note init");
  EXPECT_EQ(log, (Rows{"size 40x10", "key a", "key ctrl+up", "key q"}));
  // Four entries in fixed order plus one "note init": this shows that the erase above removed
  // exactly one note, neither none nor two.
  EXPECT_EQ(model_.log.size(), 5u);
  ExpectRestored();
  EXPECT_EQ(History(), Rows{}) << "the live region is erased at the end";
}

TEST_F(ProgramTest, PrintedTextGoesAboveTheLiveRegion) {
  // The count tells which message has been handled: 1 after the first size, 2 after "key p".
  // Waiting for it keeps each key apart from the frame before.
  model_.view = [](const Rows& log) { return "live 1\nlive 2 (" + std::to_string(log.size()) + ")"; };
  model_.on_key["p"] = [] { return Println("printed\ntwice"); };
  // A sequence and not a batch: the print has to be done before the quit, or "bye" could be lost.
  model_.on_key["q"] = [] { return Sequence({Println("bye"), Quit()}); };
  Start();
  ASSERT_TRUE(Shows("live 2 (1)"));
  term_.Type("p");
  ASSERT_TRUE(Shows("live 2 (2)"));
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
  EXPECT_EQ(History(), (Rows{"printed", "twice", "bye"})) << "only what was printed stays";
}

// A sequence for the terminal itself goes out whole, in a write of its own,
// and leaves the screen as it was.
TEST_F(ProgramTest, WriteTerminalSendsBytesBetweenFrames) {
  const std::string osc = "\x1b]52;c;aGk=\x07";
  model_.view = [](const Rows& log) { return "live (" + std::to_string(log.size()) + ")"; };
  model_.on_key["c"] = [osc] { return WriteTerminal(osc); };
  model_.on_key["q"] = [] { return Quit(); };
  Start();
  ASSERT_TRUE(Shows("live (1)"));
  term_.Type("c");
  ASSERT_TRUE(Shows("live (2)"));
  const std::vector<std::string> log = term_.Log();
  // Whole log entries are compared, so a write that joined the sequence with frame bytes would not
  // be counted.
  EXPECT_EQ(std::count(log.begin(), log.end(), osc), 1);
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
}

TEST_F(ProgramTest, BatchRunsCommandsAtTheSameTime) {
  Rendezvous r;
  model_.init = [&] { return Batch({r.Arrive("a"), r.Arrive("b")}); };
  int notes = 0;
  // Both outcomes are in the table, so the second answer quits the program even if a command ended
  // up alone, and the comparison below then reports it.
  for (const char* n : {"a met", "b met", "a alone", "b alone"}) {
    model_.on_note[n] = [&notes] { return ++notes == 2 ? Quit() : nullptr; };
  }
  Start();
  ASSERT_TRUE(Finish().has_value());
  Rows got(model_.log.begin() + 1, model_.log.end());
  // The two commands may answer in either order; sorting leaves only their outcome to be compared.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Rows{"note a met", "note b met"}));
}

TEST_F(ProgramTest, SequenceKeepsOrder) {
  // The delay gives "fast" and the quit time to overtake, which they would do if the sequence
  // started its commands together.
  Cmd slow = [] {
    std::this_thread::sleep_for(30ms);
    return Msg(Note{"slow"});
  };
  model_.init = [&] { return Sequence({slow, Say("fast"), Quit()}); };
  Start();
  ASSERT_TRUE(Finish().has_value());
  Rows log = model_.log;
  std::erase(log, "size 40x10");
  EXPECT_EQ(log, (Rows{"note slow", "note fast"}));
}

TEST_F(ProgramTest, TicksAndResizesArriveAsMessages) {
  auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point fired;
  model_.init = [&] {
    return Tick(20ms, [&](auto t) {
      fired = t;
      return Msg(Note{"tick"});
    });
  };
  model_.on_key["q"] = [] { return Quit(); };
  Start();
  ASSERT_TRUE(Shows("note tick"));
  // Only a lower bound is checked, since a busy machine may fire late. The start is taken before
  // the program runs, so the measured span cannot be shorter than the tick itself.
  EXPECT_GE(fired - start, 20ms);
  term_.ResizeTo(50, 12);
  ASSERT_TRUE(Shows("size 50x12"));
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
}

TEST_F(ProgramTest, LoneEscArrivesAfterTheTimeOut) {
  model_.on_key["q"] = [] { return Quit(); };
  Start();
  ASSERT_TRUE(Shows("size"));
  term_.Type("\x1b");
  // An ESC byte may also begin a longer sequence, so the key is known only after a pause. The
  // paste, which starts with ESC as well, must not be typed before this key has shown.
  ASSERT_TRUE(Shows("key esc"));
  term_.Type("\x1b[200~pasted\x1b[201~");
  ASSERT_TRUE(Shows("paste pasted"));
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
}

TEST_F(ProgramTest, CancelledContextEndsTheProgram) {
  Start();
  ASSERT_TRUE(Shows("size"));
  scope_.Cancel();
  auto r = Finish();
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(IsCanceled(r.error()));
  ExpectRestored();
}

TEST_F(ProgramTest, ExceptionInUpdateRestoresAndReports) {
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not fit a table of functions returning a command.
  model_.on_key["x"] = []() -> Cmd { throw std::runtime_error("boom"); };
  // The mark puts the cursor on the region's second row, so erasing the region on the way out has
  // to start above the cursor to remove "live" too.
  model_.view = [](const Rows& log) { return "live\n> " + std::string(kCursorMark) + std::to_string(log.size()); };
  Start();
  ASSERT_TRUE(Shows("> 1"));
  term_.Type("x");
  auto r = Finish();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().Message(), "screen model failed: boom");
  ExpectRestored();
  EXPECT_EQ(History(), Rows{}) << "the restore sequence erased the region";
}

// The terminal's own cursor blinks in the input; nothing else moves.
TEST_F(ProgramTest, AnIdleScreenWritesNothing) {
  model_.on_key["q"] = [] { return Quit(); };
  model_.view = [](const Rows& log) {
    return "status " + std::to_string(log.size()) + "\n> " + std::string(kCursorMark) + "\nfooter";
  };
  Start();
  ASSERT_TRUE(Shows("status 1"));
  ASSERT_TRUE(Eventually([&] { return term_.WithScreen([](VtScreen& s) { return s.CursorVisible(); }); }));
  // The visible cursor shows that the frame is out, so the count starts from a settled screen. Any
  // blink or periodic redraw during the pause would add bytes.
  const size_t bytes = term_.Bytes();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(term_.Bytes(), bytes);
  term_.WithScreen([](VtScreen& s) {
    // The region starts on row 0, so the marked second line is row 1, and the mark follows the two
    // cells of "> ".
    EXPECT_EQ(s.CursorRow(), 1);
    EXPECT_EQ(s.CursorCol(), 2);
    return 0;
  });
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
}

// Narrowing a terminal that cuts lines (the fake one) must neither erase the
// printed lines above the region nor leave copies of the region behind, with
// the cursor rows reported and without.
TEST_F(ProgramTest, ResizeRedrawsExactlyTheRegionsRows) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "terminal answers" : "terminal does not answer");
    FakeTerminal term(40, 10);
    term.Answers(answers);
    Recorder model;
    // Once the program runs, only its loop touches this: on_resize sets it and the view reads it.
    // The borders follow as width minus 2: 38, then 13, then 28 cells.
    int width = 40;
    model.on_key["q"] = [] { return Quit(); };
    model.on_key["p"] = [] { return Println("printed line"); };
    model.view = [&width](const Rows& log) {
      std::string border(static_cast<size_t>(width - 2), '-');
      return border + "\n| " + std::string(kCursorMark) + "typed " + std::to_string(log.size()) + "\n" + border;
    };
    model.on_resize = [&width](int w) { width = w; };
    CancelScope scope(Context::Background());
    auto run = std::async(std::launch::async, [&] { return runtime::Run(scope.Context(), model, term); });
    auto history = [&] { return term.WithScreen([](VtScreen& s) { return s.History(); }); };
    // Compares the entire history, not a part of it, so a leftover copy of the border or a lost
    // printed line keeps this from ever becoming true.
    auto shows = [&](const Rows& want) { return Eventually([&] { return history() == want; }); };
    term.Type("p");
    ASSERT_TRUE(shows({"printed line", std::string(38, '-'), "| typed 2", std::string(38, '-')}));
    term.ResizeTo(15, 10);
    EXPECT_TRUE(shows({"printed line", std::string(13, '-'), "| typed 3", std::string(13, '-')}))
        << ::testing::PrintToString(history());
    term.ResizeTo(30, 10);
    EXPECT_TRUE(shows({"printed line", std::string(28, '-'), "| typed 4", std::string(28, '-')}))
        << ::testing::PrintToString(history());
    term.Type("q");
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(run.get().has_value());
    EXPECT_EQ(history(), Rows{"printed line"});
  }
}

TEST_F(ProgramTest, ExceptionInCommandRestoresAndReports) {
  // The inner lambda throws when the command runs, not while Init builds it, so the failure has to
  // travel from background work to the loop before Run can report it.
  model_.init = [] { return Cmd([]() -> Msg { throw std::runtime_error("lost connection"); }); };
  Start();
  auto r = Finish();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().Message(), "screen model failed: lost connection");
  ExpectRestored();
}

TEST_F(ProgramTest, BlockedCommandDoesNotHoldTheExit) {
  std::promise<void> release;
  // A shared future can be copied, as a command's function object requires, and the copy stays
  // usable while the command outlasts the program.
  std::shared_future<void> released = release.get_future().share();
  model_.init = [&] {
    return Cmd([released] {
      released.wait();
      return Msg(Note{"too late"});
    });
  };
  model_.on_key["q"] = [] { return Quit(); };
  Start();
  ASSERT_TRUE(Shows("size"));
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
  release.set_value();  // its message now has nowhere to go and is dropped
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(model_.log.back(), "key q");
}

TEST_F(ProgramTest, EndOfInputIsAnError) {
  Start();
  ASSERT_TRUE(Shows("size"));
  term_.CloseInput();
  auto r = Finish();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().Message(), "read terminal: end of input");
  ExpectRestored();
}

TEST_F(ProgramTest, AltScreenIsLeftOnExit) {
  term_.Type("$ before\r\n");  // not read: the screen content below is what counts
  // Puts text on the normal screen before the program starts, to be found again once the alternate
  // screen has been left.
  term_.WithScreen([](VtScreen& s) {
    s.Write("$ shell line");
    return 0;
  });
  model_.on_key["q"] = [] { return Quit(); };
  model_.view = [](const Rows& log) { return "full screen " + std::to_string(log.size()); };
  Start({.alt_screen = true});
  ASSERT_TRUE(Eventually([&] { return term_.WithScreen([](VtScreen& s) { return s.AltScreen(); }); }));
  ASSERT_TRUE(Shows("full screen"));
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
  ExpectRestored();
  EXPECT_TRUE(Shows("$ shell line"));
}

// Focus reports are asked for only when the screen wants them, reach the
// model as messages of their own (never keys), and are switched off on
// every way out.
TEST_F(ProgramTest, FocusReportsOnlyWhenAskedAndOffAtTheEnd) {
  // The first case sends focus reports although none were asked for: the option governs what is
  // requested from the terminal, while reports that arrive anyway still reach the model.
  struct {
    const char* name;
    bool report_focus;
    bool cancel;  // end by the run context instead of a quit
  } cases[] = {
      {"not asked", false, false},
      {"asked, quit", true, false},
      {"asked, cancelled", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal term{40, 10};
    Recorder model;
    model.on_key["q"] = [] { return Quit(); };
    model.view = [](const Rows& log) { return "lines " + std::to_string(log.size()); };
    CancelScope scope{Context::Background()};
    auto run = std::async(std::launch::async,
                          [&] { return runtime::Run(scope.Context(), model, term, {.report_focus = c.report_focus}); });
    ASSERT_TRUE(Eventually([&] { return term.WithScreen([](VtScreen& s) { return s.Rows()[0] == "lines 1"; }); }));
    EXPECT_EQ(term.WithScreen([](VtScreen& s) { return s.FocusReports(); }), c.report_focus);
    // Focus out, the key a, focus in, typed in one go. Three messages take the count from 1 to 4,
    // and the log must keep their order.
    term.Type("\x1b[Oa\x1b[I");
    ASSERT_TRUE(Eventually([&] { return term.WithScreen([](VtScreen& s) { return s.Rows()[0] == "lines 4"; }); }));
    if (c.cancel) {
      scope.Cancel();
    } else {
      term.Type("q");
    }
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    run.get();
    // A quit is itself caused by a logged key, whereas a cancel ends the run without any message
    // to the model.
    const Rows want = c.cancel ? Rows{"size 40x10", "focus out", "key a", "focus in"}
                               : Rows{"size 40x10", "focus out", "key a", "focus in", "key q"};
    EXPECT_EQ(model.log, want);
    EXPECT_FALSE(term.WithScreen([](VtScreen& s) { return s.FocusReports(); }));
  }
}

// The kitty keyboard flags are pushed once at the start and popped on the
// way out, also by the sequence a dying process writes; esc then needs no wait.
TEST_F(ProgramTest, DisambiguatedKeysArePushedAndPopped) {
  // The writes are joined so that positions can be compared across them, wherever in a write a
  // sequence stands.
  auto joined = [&] {
    std::string all;
    for (const std::string& w : term_.Log()) all += w;
    return all;
  };
  model_.on_key["q"] = [] { return Quit(); };
  Start({.disambiguate_keys = true});
  ASSERT_TRUE(Shows("size"));
  EXPECT_NE(term_.RestoreSequence().find("\x1b[<u"), std::string::npos) << "a signal pops the flags too";
  // Keys by number: 27 is esc, 13 is enter, and the 2 after it means 1 plus 1 for shift.
  term_.Type("\x1b[27u\x1b[13;2u");
  ASSERT_TRUE(Shows("key shift+enter"));
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
  EXPECT_EQ(model_.log[1], "key esc") << "a reported esc is delivered at once, in order";
  const std::string all = joined();
  ASSERT_NE(all.find("\x1b[>1u"), std::string::npos);
  EXPECT_LT(all.find("\x1b[>1u"), all.rfind("\x1b[<u"));
  // The first and the last find land on the same place, so there is only one push.
  EXPECT_EQ(all.find("\x1b[>1u"), all.rfind("\x1b[>1u")) << "pushed once";
}

// An editor gets the terminal in its own mode: raw mode left, the region
// erased; afterwards raw mode is back and the view drawn again.
TEST_F(ProgramTest, HandOverLeavesRawModeForItsWorkAndComesBack) {
  // Starts as true, so a hand-over whose work never ran fails the check below instead of passing
  // it.
  std::atomic<bool> raw_during{true};
  model_.view = [](const Rows& log) { return "live " + std::to_string(log.size()); };
  model_.on_key["e"] = [&] {
    return HandOver([&] {
      raw_during = term_.Raw();
      return Msg(Note{"edited"});
    });
  };
  model_.on_key["q"] = [] { return Quit(); };
  Start({.disambiguate_keys = true});
  ASSERT_TRUE(Shows("live 1"));
  term_.Type("e");
  // 1 is the size, 2 the key e and 3 the note made by the work, so this waits for a frame drawn
  // after the terminal was taken back.
  ASSERT_TRUE(Shows("live 3"));
  EXPECT_FALSE(raw_during) << "the editor ran in raw mode";
  EXPECT_TRUE(term_.Raw());
  EXPECT_EQ(term_.RawEntries(), 2);
  std::string all;
  for (const std::string& w : term_.Log()) all += w;
  // The inner search finds the first push; the outer one begins a character further on and so can
  // only find a second.
  EXPECT_NE(all.find("\x1b[>1u", all.find("\x1b[>1u") + 1), std::string::npos) << "flags pushed again";
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
  EXPECT_EQ(model_.log[2], "note edited");
}

TEST_F(ProgramTest, KeyFlagsAreLeftAloneUnlessAsked) {
  model_.on_key["q"] = [] { return Quit(); };
  Start();
  ASSERT_TRUE(Shows("size"));
  term_.Type("q");
  ASSERT_TRUE(Finish().has_value());
  for (const std::string& w : term_.Log()) {
    EXPECT_EQ(w.find("\x1b[>1u"), std::string::npos);
    EXPECT_EQ(w.find("\x1b[<u"), std::string::npos);
  }
}

TEST_F(ProgramTest, FramesAreCappedByFps) {
  // 30 view changes 5 ms apart take ~150 ms; at 4 frames a second only a
  // frame or two of them can be drawn (plus the final one).
  int left = 30;
  // The model holds copies of this function, but all count down the same variable. Init makes the
  // first call; calls 1 to 29 each start a tick and the 30th, reaching 0, quits.
  std::function<Cmd()> next = [&] { return --left > 0 ? Tick(5ms, [](auto) { return Msg(Note{"step"}); }) : Quit(); };
  model_.init = next;
  model_.on_note["step"] = next;
  model_.view = [](const Rows& log) { return "steps " + std::to_string(log.size()); };
  auto start = std::chrono::steady_clock::now();
  Start({.fps = 4});
  ASSERT_TRUE(Finish().has_value());
  auto elapsed = std::chrono::steady_clock::now() - start;
  // At 4 frames a second a frame takes 250 ms. A run of 150 ms allows 2 + 0 + 1 = 3 writes, one of
  // 600 ms allows 5, so a slow machine raises the limit rather than failing the test.
  int allowed = 2 + static_cast<int>(elapsed / 250ms) + 1;  // begin + frames + final
  EXPECT_LE(term_.Writes(), allowed);
}

// --- Stream: background work that posts many messages ---------------------

Rows Notes(const Rows& log) {
  // Keeps only the notes, without their five-character "note " prefix, so sizes and keys, which
  // may fall between them, do not disturb a comparison.
  Rows notes;
  for (const auto& entry : log) {
    if (entry.starts_with("note ")) notes.push_back(entry.substr(5));
  }
  return notes;
}

// Also when the pieces may wait an hour for the loop: a full bound and the
// last message wake it.
TEST_F(ProgramTest, StreamMessagesArriveInOrderAndTheLastEndsItsStep) {
  constexpr int kCount = 2000;
  for (auto latency : {0h, 1h}) {
    SCOPED_TRACE(latency.count());
    FakeTerminal term(40, 10);
    Recorder model;
    model.init = [latency] {
      auto work = [](Post& post) {
        for (int i = 0; i < kCount; ++i) {
          // A refused post means the program is ending; the work must then return, and has no last
          // message to give.
          if (!post(Note{std::to_string(i)})) return Msg();
        }
        return Msg(Note{"last"});
      };
      // "after" quits the program, so if the sequence moved on before the stream's last message
      // was handled, the log would miss some of the wanted notes.
      return Sequence({Stream(work, 8, latency), Say("after")});
    };
    model.on_note["after"] = [] { return Quit(); };
    auto run = std::async(std::launch::async, [&] { return runtime::Run(Context::Background(), model, term); });
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(run.get().has_value());
    Rows want;
    for (int i = 0; i < kCount; ++i) want.push_back(std::to_string(i));
    want.insert(want.end(), {"last", "after"});
    EXPECT_EQ(Notes(model.log), want);
  }
}

// The loop is slow on the first message: the producer may run ahead by the
// bound and no further until the loop has handled what it posted.
TEST_F(ProgramTest, AStreamWaitsWhileItsBoundIsUnhandled) {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  auto posted = std::make_shared<std::atomic<int>>(0);
  model_.init = [posted] {
    return Stream(
        [posted](Post& post) {
          // Counts a message only once its post has returned true, so a post still waiting for
          // room does not show in the number.
          for (int i = 0; i < 10 && post(Note{std::to_string(i)}); ++i) ++*posted;
          return Msg(Note{"end"});
        },
        3);
  };
  model_.on_note["0"] = [opened] {
    // Holds the loop inside Update. Message "0" is thus not handled yet and, with "1" and "2",
    // fills the bound of 3, leaving the post of "3" waiting.
    opened.wait();
    return Cmd();
  };
  model_.on_note["end"] = [] { return Quit(); };
  Start();
  ASSERT_TRUE(Eventually([&] { return *posted == 3; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(*posted, 3) << "a fourth message waits for the loop";
  open.set_value();
  ASSERT_TRUE(Finish().has_value());
  EXPECT_EQ(*posted, 10);
  EXPECT_EQ(Notes(model_.log), (Rows{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "end"}));
}

// A stream that never ends on its own (it posts until refused) stops with
// the program, however the program ends, even while it waits for room.
TEST_F(ProgramTest, TheProgramsEndStopsAStream) {
  for (bool by_quit : {true, false}) {
    SCOPED_TRACE(by_quit ? "the model quits" : "the context is cancelled");
    FakeTerminal term(40, 10);
    Recorder model;
    CancelScope scope(Context::Background());
    // Shared with the work, which runs on its own thread and may still be reporting its end when
    // Run has returned.
    auto stopped = std::make_shared<std::promise<void>>();
    model.init = [stopped] {
      return Stream(
          [stopped](Post& post) {
            // With a bound of 1 the next post needs the previous message handled, so the end of
            // the program is likely to find the stream waiting for room.
            while (post(Note{"n"})) {
            }
            stopped->set_value();
            return Msg();
          },
          1);
    };
    auto handled = std::make_shared<std::atomic<int>>(0);
    // The increment comes first in the condition, so messages are counted in both cases; the
    // equality makes the model quit on the 50th alone.
    model.on_note["n"] = [handled, by_quit] { return ++*handled == 50 && by_quit ? Quit() : Cmd(); };
    auto run = std::async(std::launch::async, [&] { return runtime::Run(scope.Context(), model, term); });
    if (!by_quit) {
      // At least 50, not exactly: the stream keeps running while this thread polls, and the count
      // may already be past it.
      ASSERT_TRUE(Eventually([&] { return *handled >= 50; }));
      scope.Cancel();
    }
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(run.get().has_value(), by_quit);
    auto ended = stopped->get_future();
    EXPECT_EQ(ended.wait_for(5s), std::future_status::ready) << "the stream still posts";
  }
}

TEST_F(ProgramTest, AStreamThatThrowsReportsLikeACommand) {
  model_.init = [] {
    // Posts one message before failing, so the error comes from a stream already under way. The
    // return type is needed because no path returns a value.
    return Stream([](Post& post) -> Msg {
      post(Note{"first"});
      throw std::runtime_error("lost connection");
    });
  };
  Start();
  auto r = Finish();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().Message(), "screen model failed: lost connection");
  ExpectRestored();
}

}  // namespace
}  // namespace dovrel::runtime
