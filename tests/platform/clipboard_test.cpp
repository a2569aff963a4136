// The clipboard: the OSC 52 form, and the POSIX path through a clipboard
// program, exercised with stand-in programs on a private $PATH.
#include "platform/clipboard.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/terminal_info.hpp"
#include "support/temp_home.hpp"

namespace dovrel::platform {
namespace {

TEST(Osc52Test, EncodesBase64WithPadding) {
  struct {
    std::string_view text;
    std::string_view encoded;
  } cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"hello", "aGVsbG8="}, {"ü\n", "w7wK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Osc52(c.text, Multiplexer::kNone), "\x1b]52;c;" + std::string(c.encoded) + "\x07");
  }
}

// tmux acts on the bare sequence (set-clipboard on) or passes the wrapped
// one on (allow-passthrough on): both go out.
TEST(Osc52Test, TmuxGetsTheBareSequenceAndItsPassthrough) {
  EXPECT_EQ(Osc52("hi", Multiplexer::kTmux), "\x1b]52;c;aGk=\x07\x1bPtmux;\x1b\x1b]52;c;aGk=\x07\x1b\\");
}

// GNU screen cuts long string sequences: the sequence goes in DCS strings of
// at most 200 bytes, which put back together are the bare sequence.
TEST(Osc52Test, ScreenGetsTheSequenceInShortPieces) {
  struct {
    size_t text_bytes;
    size_t pieces;
  } cases[] = {
      {0, 1},    {2, 1}, {144, 1},  // 7 + 192 + 1: exactly 200 bytes of sequence
      {147, 2},                     // 7 + 196 + 1 = 204
      {1000, 7},                    // 7 + 1336 + 1 = 1344
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text_bytes);
    const std::string text(c.text_bytes, 'x');
    const std::string bare = Osc52(text, Multiplexer::kNone);
    const std::string wrapped = Osc52(text, Multiplexer::kScreen);
    std::string joined;
    size_t pieces = 0;
    for (size_t at = 0; at < wrapped.size(); ++pieces) {
      ASSERT_EQ(wrapped.substr(at, 2), "\x1bP");
      const size_t end = wrapped.find("\x1b\\", at + 2);
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - at - 2, 200U);
      joined += wrapped.substr(at + 2, end - at - 2);
      at = end + 2;
    }
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(joined, bare);
  }
}

class ClipboardToolTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    bin_ = Home() + "/bin";
    std::filesystem::create_directories(bin_);
    SetEnv("PATH", bin_ + ":/usr/bin:/bin");
    SetEnv("WAYLAND_DISPLAY", std::nullopt);
    SetEnv("DISPLAY", std::nullopt);
    SetEnv("TMUX", std::nullopt);
  }

  /// A stand-in program `name` that runs `body` (sh) and is executable.
  void Tool(const std::string& name, const std::string& body) {
    const std::string path = bin_ + "/" + name;
    Write(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }
  std::string Out(const std::string& name) const { return Home() + "/" + name + ".out"; }

  std::string bin_;
};

TEST_F(ClipboardToolTest, FeedsTheTextToTheSessionsProgram) {
  SetEnv("DISPLAY", ":7");
  Tool("xclip", "printf '%s ' \"$@\" > " + Out("xclip-args") + "; cat > " + Out("xclip"));
  const std::string text = "line one\nline two ü\n" + std::string(200000, 'x');
  ASSERT_TRUE(WriteClipboard(text));
  EXPECT_EQ(Read(Out("xclip")), text);
  EXPECT_EQ(Read(Out("xclip-args")), "-selection clipboard ");
}

TEST_F(ClipboardToolTest, PrefersWaylandAndFallsBackToTheNextProgram) {
  SetEnv("WAYLAND_DISPLAY", "wayland-0");
  SetEnv("DISPLAY", ":7");
  Tool("wl-copy", "cat > " + Out("wl"));
  Tool("xclip", "cat > " + Out("xclip"));
  ASSERT_TRUE(WriteClipboard("one"));
  EXPECT_EQ(Read(Out("wl")), "one");
  EXPECT_FALSE(std::filesystem::exists(Out("xclip")));

  Tool("wl-copy", "exit 3");
  ASSERT_TRUE(WriteClipboard("two"));
  EXPECT_EQ(Read(Out("xclip")), "two");
}

TEST_F(ClipboardToolTest, ProgramsOfAnotherSessionAreNotTried) {
  Tool("xclip", "cat > " + Out("xclip"));
  EXPECT_FALSE(WriteClipboard("text"));  // no display: only the terminal could take it
  EXPECT_FALSE(std::filesystem::exists(Out("xclip")));
}

// Failures are reported, and nothing goes to the terminal: that is the
// caller's to write (TerminalClipboard), between two frames.
TEST_F(ClipboardToolTest, FailureIsReported) {
  SetEnv("DISPLAY", ":7");
  Tool("xclip", "cat > /dev/null; exit 3");
  auto failed = WriteClipboard("text");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "xclip: exit status 3");

  SetEnv("DISPLAY", std::nullopt);
  failed = WriteClipboard("text");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "no clipboard available");
}

TEST_F(ClipboardToolTest, AProgramThatNeverEndsIsStopped) {
  if (IsTerminal(1)) GTEST_SKIP() << "standard output is a terminal: OSC 52 would be used";
  SetEnv("DISPLAY", ":7");
  Tool("xclip", "exec sleep 30");
  auto failed = WriteClipboard("text");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "xclip: did not finish");
}

TEST_F(ClipboardToolTest, TheMultiplexerComesFromItsOwnVariables) {
  struct {
    const char* tmux;
    const char* sty;
    const char* term;
    Multiplexer want;
  } cases[] = {
      {nullptr, nullptr, "xterm-256color", Multiplexer::kNone},
      {"/tmp/tmux-0/default,1,0", nullptr, "tmux-256color", Multiplexer::kTmux},
      {nullptr, "1234.pts-0.host", "screen", Multiplexer::kScreen},
      {"/tmp/tmux-0/default,1,0", "1234.pts-0.host", "screen", Multiplexer::kTmux},  // tmux inside screen
      {"", nullptr, "xterm", Multiplexer::kNone},
      // over SSH from inside tmux: only $TERM tells, and the tmux outside takes the bare sequence
      {nullptr, nullptr, "screen-256color", Multiplexer::kNone},
  };
  const auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.tmux ? c.tmux : "-") << " " << (c.sty ? c.sty : "-") << " " << c.term);
    SetEnv("TMUX", opt(c.tmux));
    SetEnv("STY", opt(c.sty));
    SetEnv("TERM", opt(c.term));
    EXPECT_EQ(CurrentMultiplexer(), c.want);
  }
}

// The terminal's own way (OSC 52) is only worth writing to a terminal.
TEST_F(ClipboardToolTest, TheTerminalsWayIsOfferedOnlyToATerminal) {
  SetEnv("TMUX", "/tmp/tmux-0/default,1,0");
  if (IsTerminal(1)) {
    EXPECT_EQ(TerminalClipboard("hi"), Osc52("hi", Multiplexer::kTmux));
  } else {
    EXPECT_EQ(TerminalClipboard("hi"), std::nullopt);
  }
}

}  // namespace
}  // namespace dovrel::platform
