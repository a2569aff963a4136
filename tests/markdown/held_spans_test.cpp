// What a streamed answer holds back of its unfinished last line.
#include "markdown/held_spans.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dovrel::markdown {
namespace {

// UnclosedSpanStart returns an offset into the whole text, not into its last line: everything
// before it may be shown, the rest waits. For "use `ctx.Done" it is 4, which leaves "use ".
TEST(UnclosedSpanStart, HoldsTheFirstOpenSpanOfTheLastLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;  // what is left before the held span
  };
  // Lines before the last matter only for the block they leave open: in "a `b\nc `d" the first
  // backtick is ignored, while an open fence turns the backtick of its last line into plain code.
  // Once the fence is closed, spans are held again.
  const Case cases[] = {
      {"plain text holds nothing", "plain words", "plain words"},
      {"a complete line holds nothing", "open `code\n", "open `code\n"},
      {"code span open", "use `ctx.Done", "use "},
      {"code span closed", "use `ctx` and", "use `ctx` and"},
      {"a double run is closed only by a double run", "a ``x ` y", "a "},
      {"... and closed by it", "a ``x ` y`` b", "a ``x ` y`` b"},
      {"escaped backtick opens nothing", "a \\`b", "a \\`b"},
      {"strong open", "a **bold", "a "},
      {"strong closed", "a **bold** b", "a **bold** b"},
      {"underscore inside a word is no emphasis", "snake_case_name", "snake_case_name"},
      {"underscore emphasis open", "an _idea", "an "},
      {"a lone star between blanks opens nothing", "2 * 3", "2 * 3"},
      {"link text open", "see [the docs", "see "},
      {"link address open", "see [docs](http://a.example/x", "see "},
      {"link complete", "see [docs](http://a.example/) now", "see [docs](http://a.example/) now"},
      {"the earliest open span wins", "x [a `b", "x "},
      {"only the last line counts", "a `b\nc `d", "a `b\nc "},
      {"inside a fence nothing is held", "```go\nx := `raw", "```go\nx := `raw"},
      {"after a closed fence spans count again", "```\nx\n```\nsee `y", "```\nx\n```\nsee "},
      {"indented code holds nothing", "    x = `a", "    x = `a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // When nothing is held the offset equals the length of the text, so substr gives back all of
    // it.
    EXPECT_EQ(c.text.substr(0, UnclosedSpanStart(c.text)), c.shown);
  }
}

}  // namespace
}  // namespace dovrel::markdown
