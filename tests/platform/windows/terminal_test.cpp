// The console terminal: modes switched for raw input and put back, key
// records turned into the same VT bytes a POSIX terminal sends, resize
// records, the wake-up event. Input is injected with WriteConsoleInputW, the
// way the console queues what the user types.
#include "platform/terminal.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

#include "platform/windows/console.hpp"

namespace dovrel::platform {
namespace {

using namespace std::chrono_literals;

// One record carries one UTF-16 unit, so a character outside the basic plane needs two of them.
// The defaults describe a single key press with no modifiers.
INPUT_RECORD Key(wchar_t c, bool down = true, WORD vk = 0, DWORD state = 0, WORD repeat = 1) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = repeat;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.uChar.UnicodeChar = c;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

// Only the notice is built; injecting it does not change the size of the console.
INPUT_RECORD Resize(SHORT width, SHORT height) {
  INPUT_RECORD r{};
  r.EventType = WINDOW_BUFFER_SIZE_EVENT;
  r.Event.WindowBufferSizeEvent.dwSize = {width, height};
  return r;
}

// Opens a fresh terminal for each test on the real console and feeds it through the console's
// input queue. Tests enter raw mode themselves, inject records with Inject and collect the result
// with ReadBytes.
class ConsoleTerminalTest : public testing::ConsoleTest {
 protected:
  void SetUp() override {
    testing::ConsoleTest::SetUp();
    // A skip or failure in the base SetUp returns only from that method, so it has to be checked
    // here before the console is used.
    if (IsSkipped() || HasFailure()) return;
    // The flush on the next line drops records left by earlier tests, which would otherwise be
    // read ahead of the injected ones.
    in_ = ::GetStdHandle(STD_INPUT_HANDLE);
    ::FlushConsoleInputBuffer(in_);
    auto t = OpenTerminal();
    ASSERT_TRUE(t) << t.error().Message();
    terminal_ = std::move(*t);
  }

  void Inject(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    // The call can take fewer records than given, so the count is checked too. An ASSERT here
    // leaves only this helper, and the test itself goes on.
    ASSERT_TRUE(::WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }

  /// Reads until `want` bytes arrived (or a read comes back empty).
  std::string ReadBytes(size_t want) {
    std::string got;
    // One read may bring only part of the bytes, so they are gathered. A timeout, an error or a
    // read without bytes ends the loop, and the short text then fails the caller's comparison.
    while (got.size() < want) {
      auto r = terminal_->Read(2s);
      if (!r || r->bytes.empty()) break;
      got += r->bytes;
    }
    return got;
  }

  HANDLE in_ = nullptr;
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(ConsoleTerminalTest, RawModeSwitchesConsoleModesAndRestorePutsThemBack) {
  DWORD in_before = 0, out_before = 0, mode = 0;
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(::GetConsoleMode(in_, &in_before));
  ASSERT_TRUE(::GetConsoleMode(out, &out_before));
  {
    // The modes stay switched only while this object lives; the end of the block is what puts them
    // back.
    auto raw = RawMode::Enter(*terminal_, "\x1b[?25h");
    ASSERT_TRUE(raw) << raw.error().Message();
    ASSERT_TRUE(::GetConsoleMode(in_, &mode));
    EXPECT_NE(mode & ENABLE_VIRTUAL_TERMINAL_INPUT, 0u);
    EXPECT_NE(mode & ENABLE_WINDOW_INPUT, 0u);
    // With processed input off, Ctrl+C arrives as a key and raises no interrupt.
    EXPECT_EQ(mode & (ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT), 0u);
    ASSERT_TRUE(::GetConsoleMode(out, &mode));
    EXPECT_NE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
  }
  ASSERT_TRUE(::GetConsoleMode(in_, &mode));
  // The whole mode word is compared, so a flag changed on the way and not undone shows up as well.
  EXPECT_EQ(mode, in_before);
  ASSERT_TRUE(::GetConsoleMode(out, &mode));
  EXPECT_EQ(mode, out_before);
}

TEST_F(ConsoleTerminalTest, ACrashInRawModePutsTheConsoleModesBack) {
  // The child of a death test shares this console: what it leaves raw, this
  // process sees raw.
  DWORD in_before = 0, out_before = 0, mode = 0;
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(::GetConsoleMode(in_, &in_before));
  ASSERT_TRUE(::GetConsoleMode(out, &out_before));
  // None of these ways to die unwinds the stack, so the destructor of RawMode does not run and the
  // modes must be put back by other means.
  struct Crash {
    const char* name;
    void (*die)();
  } crashes[] = {
      {"abort", [] { std::abort(); }},
      {"terminate", [] { std::terminate(); }},
      {"access violation", [] { ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr); }},
  };
  for (const Crash& c : crashes) {
    SCOPED_TRACE(c.name);
    // On Windows the child is a new process that runs this test again up to this statement and
    // opens its own terminal. The pattern "raw" matches only if raw mode was really entered, so a
    // death before that point does not pass.
    EXPECT_DEATH(
        {
          auto raw = RawMode::Enter(*terminal_, "");
          if (raw) std::fputs("raw\n", stderr);
          std::fflush(stderr);  // a crash flushes nothing
          c.die();
        },
        "raw");
    ASSERT_TRUE(::GetConsoleMode(in_, &mode));
    EXPECT_EQ(mode, in_before);
    ASSERT_TRUE(::GetConsoleMode(out, &mode));
    EXPECT_EQ(mode, out_before);
  }
}

TEST_F(ConsoleTerminalTest, KeyRecordsBecomeUtf8Bytes) {
  const DWORD ctrl = LEFT_CTRL_PRESSED;
  struct Case {
    const char* name;
    std::vector<INPUT_RECORD> records;
    std::string bytes;
  };
  // A key-up or a lone modifier gives no bytes, and the "d" after them proves it, since anything
  // extra would come first. Ctrl+Space also has character 0 and is told from Shift alone by its
  // key code and state; its expected text needs an explicit length because of the NUL. The units
  // D83D and DE00 join to U+1F600, four bytes in UTF-8.
  const Case cases[] = {
      {"letter", {Key(L'a'), Key(L'a', false)}, "a"},
      {"arrow as VT sequence", {Key(L'\x1b'), Key(L'['), Key(L'A')}, "\x1b[A"},
      {"accented letter", {Key(L'\u00e9')}, "\xc3\xa9"},
      {"emoji as surrogate pair", {Key(0xD83D), Key(0xDE00)}, "\xf0\x9f\x98\x80"},
      {"repeat count", {Key(L'x', true, 0, 0, 3)}, "xxx"},
      {"ctrl+space is NUL", {Key(0, true, VK_SPACE, ctrl), Key(L'b')}, std::string("\0b", 2)},
      {"modifier alone and key-up are nothing", {Key(0, true, VK_SHIFT), Key(L'c', false), Key(L'd')}, "d"},
  };
  // All cases share one raw mode and one queue, so bytes left over from one case would turn up in
  // the next.
  auto raw = RawMode::Enter(*terminal_, "");
  ASSERT_TRUE(raw);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Inject(c.records);
    EXPECT_EQ(ReadBytes(c.bytes.size()), c.bytes);
  }
}

TEST_F(ConsoleTerminalTest, SurrogatePairSplitAcrossReadsIsJoined) {
  auto raw = RawMode::Enter(*terminal_, "");
  ASSERT_TRUE(raw);
  Inject({Key(0xD83D)});
  auto first = terminal_->Read(2s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->bytes, "");  // the high half waits for its partner
  // The terminal must keep the first half between calls. Four bytes for the emoji and one for "!"
  // make the five that are read.
  Inject({Key(0xDE00), Key(L'!')});
  EXPECT_EQ(ReadBytes(5), "\xf0\x9f\x98\x80!");
}

TEST_F(ConsoleTerminalTest, ResizeRecordIsReported) {
  auto raw = RawMode::Enter(*terminal_, "");
  ASSERT_TRUE(raw);
  Inject({Resize(100, 30)});
  auto r = terminal_->Read(2s);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_TRUE(r->resized);
  EXPECT_EQ(r->bytes, "");
}

TEST_F(ConsoleTerminalTest, WakeEndsAReadWithoutTimeoutAndTimeoutEndsAnIdleRead) {
  auto raw = RawMode::Enter(*terminal_, "");
  ASSERT_TRUE(raw);
  // Running out of time is a success with no bytes and no resize, not an error.
  auto idle = terminal_->Read(50ms);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->bytes, "");
  EXPECT_FALSE(idle->resized);

  std::thread waker([&] {
    // The pause makes it likely that the read below is already waiting when the wake-up comes.
    std::this_thread::sleep_for(100ms);
    terminal_->Wake();
  });
  // Without a timeout only input, a resize or Wake can end this read.
  auto woken = terminal_->Read(std::nullopt);
  // The join comes before the checks, because a failed ASSERT would destroy a running std::thread
  // and that ends the process.
  waker.join();
  ASSERT_TRUE(woken);
  EXPECT_EQ(woken->bytes, "");
}

TEST_F(ConsoleTerminalTest, SizeIsTheVisibleWindow) {
  auto size = terminal_->Size();
  ASSERT_TRUE(size) << size.error().Message();
  // The real size depends on the console the test runs in, so only its sign can be checked.
  EXPECT_GT(size->width, 0);
  EXPECT_GT(size->height, 0);
}

}  // namespace
}  // namespace dovrel::platform
