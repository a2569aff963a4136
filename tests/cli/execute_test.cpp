#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/root.hpp"
#include "platform/signals.hpp"
#include "style/style.hpp"
#include "support/file_text.hpp"

namespace dovrel::cli {
namespace {

// Finish() writing into a temporary file instead of standard error.
struct Finished {
  int code;
  std::string err;
};

Finished Finish(const Result<>& outcome) {
  std::FILE* f = std::tmpfile();
  int code = cli::Finish(outcome, f);
  std::string text = dovrel::testing::WrittenTo(f);
  std::fclose(f);
  return {code, text};
}

// Colour output for one test, whatever the terminal.
class ProfileScope {
 public:
  explicit ProfileScope(style::Profile p) : old_(style::CurrentProfile()) { style::SetProfile(p); }
  ~ProfileScope() { style::SetProfile(old_); }

 private:
  style::Profile old_;
};

TEST(FinishTest, MapsOutcomesToExitCodes) {
  ProfileScope plain(style::Profile::NoColor);
  const struct {
    const char* name;
    Result<> outcome;
    int code;
    std::string err;
  } cases[] = {
      {"success", {}, 0, ""},
      {"plain error", Fail("config: api_url must not be empty"), 1, "\n  ✗ config: api_url must not be empty\n\n"},
      {"cancelled", Fail(ErrCanceled), 130, ""},
      {"wraps a cancellation", Fail(Error::Wrap("stream", Error::Wrap("read", ErrCanceled))), 130, ""},
      {"a deadline is not an interrupt", Fail(Error::Wrap("health", ErrDeadlineExceeded)), 1,
       "\n  ✗ health: context deadline exceeded\n\n"},
      {"same text, other identity", Fail("context canceled"), 1, "\n  ✗ context canceled\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Finished f = Finish(c.outcome);
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.err, c.err);
  }
}

// A closed terminal window: standard error no longer takes writes. The
// error cannot be told, and the program still ends with its exit code
// instead of aborting.
TEST(FinishTest, AnErrorStreamThatRefusesWritesIsNoAbort) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(cli::Finish(Fail("read terminal: end of input"), full), 1);
  std::fclose(full);
}

TEST(FinishTest, ErrorLineUsesTheBuiltInErrorColour) {
  ProfileScope colour(style::Profile::TrueColor);
  Finished f = Finish(Fail("boom"));
  EXPECT_EQ(f.code, 1);
  std::string colour_on = style::ForegroundSequence("#FF5C7A", style::Profile::TrueColor);
  ASSERT_FALSE(colour_on.empty());
  EXPECT_EQ(f.err.rfind("\n  " + colour_on, 0), 0u) << f.err;
  EXPECT_NE(f.err.find("✗ boom"), std::string::npos);
  EXPECT_EQ(f.err.substr(f.err.size() - 2), "\n\n");
}

TEST(FinishTest, EscapeSequencesInMessagesAreNeutralised) {
  ProfileScope plain(style::Profile::NoColor);
  Finished f = Finish(Fail("service says \x1b]0;owned\x07\x1b[2J hi"));
  EXPECT_EQ(f.code, 1);
  EXPECT_EQ(f.err.find('\x1b'), std::string::npos) << f.err;
  EXPECT_NE(f.err.find("hi"), std::string::npos);
}

TEST(WithInterruptTest, InterruptCancelsTheRunInsteadOfKilling) {
  int code = WithInterrupt([](const Context& ctx) {
    platform::InterruptWatch::RaiseInterrupt();
    // Work that waits on the service notices the cancellation and returns it.
    if (!ctx.WaitFor(std::chrono::seconds(5))) return 99;
    return Finish(Fail(Error::Wrap("waiting", ctx.Err()))).code;
  });
  EXPECT_EQ(code, 130);
}

// Only commands that merely print may skip the watch; anything that talks to
// the service or waits on the user must stay cancellable by Ctrl+C.
TEST(InterruptWatchNeedTest, OnlyPrintingCommandsRunWithoutTheWatch) {
  const struct {
    std::vector<std::string> args;
    bool needs;
  } cases[] = {
      {{"version"}, false},
      {{"config"}, false},
      {{"--theme", "mono", "config"}, false},
      {{"help", "login"}, false},
      {{"completion", "bash"}, false},
      {{"login"}, true},
      {{"logout"}, true},
      {{"whoami"}, true},
      {{"explain", "the", "version", "command"}, true},  // a task: the one-shot
      {{"--", "version"}, true},
      {{}, true},  // the chat screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(NewRoot()->NeedsInterruptWatch(c.args), c.needs);
  }
}

}  // namespace
}  // namespace dovrel::cli
