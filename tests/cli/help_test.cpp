// Help texts wrapped to the terminal: no line wider than asked, no word
// broken, nothing lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/root.hpp"
#include "style/style.hpp"

namespace dovrel::cli {
namespace {

// Splitting on white space drops indents and line breaks, the two things wrapping may change.
// Sorting makes the comparison one of words and how often they occur, not of their order.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  return words;
}

TEST(HelpText, WrapsAtWordBoundariesToTheWidth) {
  const TreeInfo tree = NewRoot()->Describe();
  // The pointers refer into `tree`, which has to outlive this list. The root is added by hand
  // because it is not part of tree.commands.
  std::vector<const CommandInfo*> commands = {&tree.root};
  for (const CommandInfo& c : tree.commands) commands.push_back(&c);
  for (const int width : {40, 60, 80}) {
    for (const CommandInfo* cmd : commands) {
      SCOPED_TRACE(cmd->name + " at " + std::to_string(width));
      const std::string wrapped = HelpText(tree, *cmd, width);
      std::istringstream lines(wrapped);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(style::StringWidth(line), width) << line;
        EXPECT_FALSE(!line.empty() && line.back() == ' ') << "trailing blank: " << line;
      }
      // A usage line that gave up its list of values for the name of the argument has other words
      // than the unwrapped text. Such texts are checked for width and trailing blanks only.
      if (wrapped.find("[command]") == std::string::npos && wrapped.find("[shell]") == std::string::npos) {
        EXPECT_EQ(Words(wrapped), Words(HelpText(tree, *cmd))) << wrapped;
      }
    }
  }
}

// A usage line too wide with the values of its argument names the argument.
TEST(HelpText, UsageNamesTheArgumentWhenItsValuesDoNotFit) {
  const TreeInfo tree = NewRoot()->Describe();
  const auto help =
      std::find_if(tree.commands.begin(), tree.commands.end(), [](const auto& c) { return c.name == "help"; });
  // Has to stop the test here, because the lines below dereference the iterator.
  ASSERT_NE(help, tree.commands.end());
  // The same line at two widths: 100 columns leave room for the values, 60 do not.
  EXPECT_NE(HelpText(tree, *help, 100).find("  dovrel help [login|logout|"), std::string::npos);
  EXPECT_NE(HelpText(tree, *help, 60).find("  dovrel help [command] [flags]\n"), std::string::npos);
}

TEST(HelpText, UnwrappedWithoutAWidth) {
  const TreeInfo tree = NewRoot()->Describe();
  const std::string text = HelpText(tree, tree.root);
  EXPECT_NE(text.find("  -c, --continue"), std::string::npos);
  // The line break at the end of the searched text proves that the sentence was not split.
  EXPECT_NE(text.find("continue the most recent saved conversation and save the turn into it\n"), std::string::npos)
      << "a flag's help on one line";
}

}  // namespace
}  // namespace dovrel::cli
