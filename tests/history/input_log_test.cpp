/*
 * Checks the log of entered texts first on plain lists and then on a real file in a temporary
 * home. WithEntry decides what is added and what falls off, FormatInputLog and ParseInputLog turn
 * the list into one JSON string per line and back, and AppendInputLog and ReadInputLog do the same
 * on disk.
 */
#include "history/input_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "support/temp_home.hpp"

namespace dovrel::history {
namespace {

using Entries = std::vector<std::string>;

// A refused entry leaves the list as it was. Only the newest entry is compared for repeats, and a
// text one byte over the limit is dropped whole, not cut.
TEST(InputLogTest, WhatIsKeptOut) {
  struct {
    const char* name;
    Entries before;
    std::string entry;
    Entries after;
  } cases[] = {
      {"added at the end", {"a"}, "b", {"a", "b"}},
      {"the newest again is kept once", {"a", "b"}, "b", {"a", "b"}},
      {"an older one again is added", {"a", "b"}, "a", {"a", "b", "a"}},
      {"a leading space keeps it out", {"a"}, " secret", {"a"}},
      {"a leading tab too", {"a"}, "\tsecret", {"a"}},
      {"empty", {"a"}, "", {"a"}},
      {"too large", {"a"}, std::string(kInputLogEntryBytes + 1, 'x'), {"a"}},
      {"several lines stay one", {}, "line 1\nline 2", {"line 1\nline 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithEntry(c.before, c.entry), c.after);
  }
}

// The entries are all different, so none is dropped as a repeat. Five more than the bound push out
// 0 to 4, which leaves 5 in front.
TEST(InputLogTest, TheOldestFallOffAtTheBound) {
  Entries entries;
  for (std::size_t i = 0; i < kInputLogEntries + 5; ++i) entries = WithEntry(std::move(entries), std::to_string(i));
  ASSERT_EQ(entries.size(), kInputLogEntries);
  EXPECT_EQ(entries.front(), "5");
  EXPECT_EQ(entries.back(), std::to_string(kInputLogEntries + 4));
}

TEST(InputLogTest, FileTextRoundTripsAndSkipsBrokenLines) {
  const Entries entries = {"plain", "two\nlines", "quote \" and \\ back", "ünïcode 👍"};
  const std::string text = FormatInputLog(entries);
  // The line break inside the second entry is escaped, so four entries give exactly four line
  // ends.
  EXPECT_EQ(std::ranges::count(text, '\n'), 4) << "one line per entry";
  EXPECT_EQ(ParseInputLog(text), entries);
  // 42 is valid JSON but not a string, and the last line lacks its closing quote; both are skipped
  // without losing the good lines.
  EXPECT_EQ(ParseInputLog("\"a\"\nnot json\n42\n\"b\"\n\"cut"), (Entries{"a", "b"}));
}

class InputLogFileTest : public dovrel::testing::TempHomeTest {};

TEST_F(InputLogFileTest, AppendsWholeOwnerOnlyAndKeepsOtherWriters) {
  const std::string path = InputLogPath(Home() + "/.dovrel");
  EXPECT_EQ(ReadInputLog(path).value(), Entries{}) << "no file yet: no entries";
  ASSERT_TRUE(AppendInputLog(path, "first").has_value());
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);
  // Another running instance added one meanwhile: it stays.
  std::ofstream(path, std::ios::app) << "\"from the other\"\n";
  ASSERT_TRUE(AppendInputLog(path, "second").has_value());
  // Keeping an entry out is not an error: the call succeeds and the file gains nothing.
  ASSERT_TRUE(AppendInputLog(path, " hidden").has_value());
  EXPECT_EQ(ReadInputLog(path).value(), (Entries{"first", "from the other", "second"}));
}

}  // namespace
}  // namespace dovrel::history
