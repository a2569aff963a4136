// The accepted inputs written for later runs: off the loop, one write at a
// time, in the order accepted, and what is left at the end of the run.
#include "repl/input_keeper.hpp"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "repl/messages.hpp"

namespace dovrel::repl {
namespace {

class InputKeeperTest : public ::testing::Test {
 protected:
  decltype(Services::keep_input) keep = [this](std::string entry) { written.push_back(std::move(entry)); };
  std::vector<std::string> written;
  InputKeeper keeper;
};

TEST_F(InputKeeperTest, WritesOffTheLoopWhenItsCommandRuns) {
  runtime::Cmd write = keeper.Keep(keep, "fix the tests", "fix the tests");
  ASSERT_TRUE(write);
  EXPECT_TRUE(written.empty()) << "nothing is written on the loop";
  const runtime::Msg done = write();
  EXPECT_NE(std::any_cast<InputKeptMsg>(&done), nullptr) << "it reports back";
  EXPECT_EQ(written, (std::vector<std::string>{"fix the tests"}));
  EXPECT_FALSE(keeper.OnKept(keep)) << "nothing more to write";
}

// Inputs accepted while a write runs wait for its end, then go together in
// their order: an older one never lands after a newer one.
TEST_F(InputKeeperTest, InputsKeptDuringAWriteGoWithTheNextInOrder) {
  runtime::Cmd first = keeper.Keep(keep, "one", "one");
  ASSERT_TRUE(first);
  EXPECT_FALSE(keeper.Keep(keep, "two", "two")) << "one write at a time";
  EXPECT_FALSE(keeper.Keep(keep, "three", "three"));
  (void)first();  // took all three: they were waiting when it ran
  EXPECT_EQ(written, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_FALSE(keeper.OnKept(keep));

  runtime::Cmd next = keeper.Keep(keep, "four", "four");
  ASSERT_TRUE(next);
  EXPECT_FALSE(keeper.Keep(keep, "five", "five"));
  (void)next();
  runtime::Cmd later = keeper.Keep(keep, "six", "six");
  EXPECT_FALSE(later) << "the write has not reported back yet";
  runtime::Cmd again = keeper.OnKept(keep);
  ASSERT_TRUE(again) << "six waits for a write of its own";
  (void)again();
  EXPECT_EQ(written, (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
}

TEST_F(InputKeeperTest, KeepsNothingOfBlankLedInputsOrWithoutAnInputLog) {
  struct Case {
    const char* name;
    std::string raw;
    bool with_log;
  };
  const std::vector<Case> cases = {
      {"a leading space", " secret", true},
      {"a leading tab", "\tsecret", true},
      {"an empty input", "", true},
      {"no input log", "ask", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputKeeper fresh;
    EXPECT_FALSE(fresh.Keep(c.with_log ? keep : nullptr, c.raw, "secret"));
    fresh.KeepAtExit(keep);
    EXPECT_TRUE(written.empty());
  }
}

// The run ends with inputs still waiting behind a write: the exit writes
// them after it, on its own thread.
TEST_F(InputKeeperTest, TheEndOfTheRunWritesWhatIsLeft) {
  runtime::Cmd first = keeper.Keep(keep, "one", "one");
  (void)first();
  EXPECT_FALSE(keeper.Keep(keep, "two", "two"));
  keeper.KeepAtExit(keep);
  EXPECT_EQ(written, (std::vector<std::string>{"one", "two"}));
  keeper.KeepAtExit(keep);
  EXPECT_EQ(written.size(), 2U) << "written once";
}

}  // namespace
}  // namespace dovrel::repl
