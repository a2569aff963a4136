/*
 * Checks search that ignores case. MakeSearchable prepares a conversation once, the caller folds
 * the query, and MatchLine looks in the title and then in the messages.
 */
#include "history/search.hpp"

#include <gtest/gtest.h>

#include "history/index.hpp"

namespace dovrel::history {
namespace {

// Letters beyond ASCII are folded too, and a byte that is not valid UTF-8 passes through
// unchanged.
TEST(FoldTest, LowerCaseLetterByLetter) {
  const std::pair<const char*, const char*> cases[] = {
      {"Hello World", "hello world"},
      {"ÉCOLE", "école"},
      {"ΣΟΦΊΑ", "σοφία"},
      {"already lower", "already lower"},
      {"Mixed\nLines", "mixed\nlines"},
      {"\xff stray", "\xff stray"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Fold(in), out) << in;
}

// No value means no match, and an empty line means that the title matched or the query was empty.
// Otherwise the line comes back in its original case, even though the comparison used folded text.
TEST(MatchLineTest, TitleThenTextAnyCase) {
  const Session s{.id = "20260305-140709",
                  .title = "Cache design",
                  .model = "m",
                  .cwd = "/",
                  .updated = {},
                  .messages = {{"user", "first line\nHow do we EVICT   entries?"}, {"assistant", "Use LRU.\nÉviter"}}};
  const Searchable c = MakeSearchable(s);
  struct Case {
    const char* query;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"cache", ""},                          // the title: no line shown
      {"evict", "How do we EVICT entries?"},  // white space collapsed
      {"lru", "Use LRU."},
      {"éviter", "Éviter"},
      {"", ""},
      {"nowhere", std::nullopt},
      {"line\nhow", "first line"},  // spans a break: the line where it starts
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.query);
    EXPECT_EQ(MatchLine(c, Fold(k.query)), k.line);
  }
  EXPECT_TRUE(TitleMatches(Summarize(s), "design"));
  EXPECT_FALSE(TitleMatches(Summarize(s), "evict"));
}

}  // namespace
}  // namespace dovrel::history
