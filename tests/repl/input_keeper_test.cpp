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
  decltype(Services::keep_input) keep_ = [this](std::string entry) { written_.push_back(std::move(entry)); };
  std::vector<std::string> written_;
  InputKeeper keeper_;
};

TEST_F(InputKeeperTest, WritesOffTheLoopWhenItsCommandRuns) {
  runtime::Cmd write = keeper_.Keep(keep_, "fix the tests", "fix the tests");
  ASSERT_TRUE(write);
  EXPECT_TRUE(written_.empty()) << "nothing is written on the loop";
  const runtime::Msg done = write();
  EXPECT_NE(std::any_cast<InputKeptMsg>(&done), nullptr) << "it reports back";
  EXPECT_EQ(written_, (std::vector<std::string>{"fix the tests"}));
  EXPECT_FALSE(keeper_.OnKept(keep_)) << "nothing more to write";
}

// Inputs accepted while a write runs wait for its end, then go together in
// their order: an older one never lands after a newer one.
TEST_F(InputKeeperTest, InputsKeptDuringAWriteGoWithTheNextInOrder) {
  runtime::Cmd first = keeper_.Keep(keep_, "one", "one");
  ASSERT_TRUE(first);
  EXPECT_FALSE(keeper_.Keep(keep_, "two", "two")) << "one write at a time";
  EXPECT_FALSE(keeper_.Keep(keep_, "three", "three"));
  (void)first();  // took all three: they were waiting when it ran
  EXPECT_EQ(written_, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_FALSE(keeper_.OnKept(keep_));

  runtime::Cmd next = keeper_.Keep(keep_, "four", "four");
  ASSERT_TRUE(next);
  EXPECT_FALSE(keeper_.Keep(keep_, "five", "five"));
  (void)next();
  runtime::Cmd later = keeper_.Keep(keep_, "six", "six");
  EXPECT_FALSE(later) << "the write has not reported back yet";
  runtime::Cmd again = keeper_.OnKept(keep_);
  ASSERT_TRUE(again) << "six waits for a write of its own";
  (void)again();
  EXPECT_EQ(written_, (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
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
    EXPECT_FALSE(fresh.Keep(c.with_log ? keep_ : nullptr, c.raw, "secret"));
    fresh.KeepAtExit(keep_);
    EXPECT_TRUE(written_.empty());
  }
}

// The run ends with inputs still waiting behind a write: the exit writes
// them after it, on its own thread.
TEST_F(InputKeeperTest, TheEndOfTheRunWritesWhatIsLeft) {
  runtime::Cmd first = keeper_.Keep(keep_, "one", "one");
  (void)first();
  EXPECT_FALSE(keeper_.Keep(keep_, "two", "two"));
  keeper_.KeepAtExit(keep_);
  EXPECT_EQ(written_, (std::vector<std::string>{"one", "two"}));
  keeper_.KeepAtExit(keep_);
  EXPECT_EQ(written_.size(), 2U) << "written once";
}

}  // namespace
}  // namespace dovrel::repl
