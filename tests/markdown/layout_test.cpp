// Layout that holds up at any width: tables sized by their content, code
// blocks with a gutter and label, footnotes, alerts, and no line ever wider
// than asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "markdown/renderer.hpp"
#include "render_test_util.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {
namespace {

using testing::RenderPlain;
using testing::SplitLines;

constexpr std::string_view kApiTable =
    "| API | Cancels with | Notes |\n"
    "|---|---|---|\n"
    "| Go | ctx.Done() | context.WithCancel(parent) returns a cancel function |\n"
    "| JavaScript | AbortController | pass controller.signal to fetch |\n"
    "| C++20 | std::stop_token | std::jthread requests a stop on destruction |\n";

void ExpectWithin(const std::string& out, int width) {
  for (const std::string& line : SplitLines(out)) {
    SCOPED_TRACE(line);
    EXPECT_LE(style::StringWidth(line), width);
  }
}

TEST(TableLayout, ColumnsFollowTheirContentAtEveryWidth) {
  // 100: everything fits on one line per row, columns at natural width.
  const std::string wide = RenderPlain(kApiTable, 100);
  EXPECT_EQ(SplitLines(wide).size(), 7u) << wide;
  EXPECT_NE(wide.find("│ JavaScript │ AbortController │"), std::string::npos) << wide;

  // 60: the longest word of the notes fits once the blank after each cell
  // goes; the short columns keep their natural width, the notes wrap at
  // spaces, and the whole width is used.
  const std::string mid = RenderPlain(kApiTable, 60);
  EXPECT_EQ(mid,
            "┌───────────┬────────────────┬─────────────────────────────┐\n"
            "│ API       │ Cancels with   │ Notes                       │\n"
            "├───────────┼────────────────┼─────────────────────────────┤\n"
            "│ Go        │ ctx.Done()     │ context.WithCancel(parent)  │\n"
            "│           │                │ returns a cancel function   │\n"
            "├───────────┼────────────────┼─────────────────────────────┤\n"
            "│ JavaScript│ AbortController│ pass controller.signal to   │\n"
            "│           │                │ fetch                       │\n"
            "├───────────┼────────────────┼─────────────────────────────┤\n"
            "│ C++20     │ std::stop_token│ std::jthread requests a stop│\n"
            "│           │                │ on destruction              │\n"
            "└───────────┴────────────────┴─────────────────────────────┘")
      << mid;

  // 40: not every longest word fits; the shortest column still keeps its
  // words whole, every line fills the width exactly and rows stay apart.
  const std::string narrow = RenderPlain(kApiTable, 40);
  for (const std::string& line : SplitLines(narrow)) {
    SCOPED_TRACE(line);
    EXPECT_EQ(style::StringWidth(line), 40);
  }
  EXPECT_NE(narrow.find("│ JavaScript │"), std::string::npos) << narrow;
  const auto lines = SplitLines(narrow);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("├"); }), 3)
      << narrow;  // under the header and between the rows
}

TEST(TableLayout, LongWordsBreakOnlyWhenTheColumnCannotHoldThem) {
  // At 60 the identifiers fit their columns, so none is split.
  const std::string out = RenderPlain(
      "| a | b |\n|---|---|\n| AbortController | x y z w v u t s r q p o n m l k j i h g f e d c b a |", 60);
  EXPECT_NE(out.find("AbortController"), std::string::npos) << out;
  ExpectWithin(out, 60);
}

TEST(TableLayout, WideCharactersInSqueezedColumnsStayInside) {
  // A column squeezed to one cell cannot hold a two-cell character: it gets two.
  for (const int width : {9, 10, 11, 12, 13, 16}) {
    SCOPED_TRACE(width);
    ExpectWithin(RenderPlain("| 前 | o. |\n|-|-|\n| 日本語 | long words here |", width), width);
  }
  EXPECT_EQ(RenderPlain("| 前 | o. |\n|-|-|\n| x | y |", 12),
            "┌────┬────┐\n│ 前 │ o. │\n├────┼────┤\n│ x  │ y  │\n└────┴────┘");
}

TEST(CodeBlocks, GutterAndLanguageLabelWithoutTrailingSpaces) {
  const std::string out = RenderPlain("```python\nx = 1\n\n\ty = 2\n```", 40);
  EXPECT_EQ(out, "▎ python\n▎ x = 1\n▎\n▎     y = 2");
  EXPECT_EQ(RenderPlain("```\nplain\n```", 40), "▎ plain");
  for (const std::string& line : SplitLines(out)) EXPECT_FALSE(line.ends_with(' ')) << line;
  // Too narrow for a gutter: the code alone.
  EXPECT_EQ(RenderPlain("```c\nab\n```", 4), "ab");
}

// A wrapped code line breaks after a blank or punctuation near the edge,
// never inside a token when one is in reach; continuation rows are marked.
TEST(CodeBlocks, LongLinesBreakNearTheEdgeAndMarkTheirContinuation) {
  const std::vector<std::string> code = {
      "result = subprocess.run([\"xargs\", \"-n\", \"1\"], input=names, check=True, capture_output=True)",
      "for name in sorted(os.listdir(folder)): print(os.path.join(folder, name), end=\"\\n\")",
      "cat files.txt | xargs -n 1 -P 8 sh -c 'convert \"$0\" -resize 50% \"small/$(basename \"$0\")\"'",
      std::string(90, 'x'),  // nowhere to break: cut at the edge
  };
  for (const int width : {40, 60, 80}) {
    for (const std::string& line : code) {
      SCOPED_TRACE(std::to_string(width) + ": " + line);
      const std::vector<std::string> rows = SplitLines(RenderPlain("```\n" + line + "\n```", width));
      std::string joined;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string_view gutter = r == 0 ? "▎ " : "↪ ";
        ASSERT_TRUE(rows[r].starts_with(gutter)) << rows[r];
        EXPECT_LE(style::StringWidth(rows[r]), width);
        const std::string text = rows[r].substr(gutter.size());
        if (r + 1 < rows.size() && line.find_first_of(" ,.(") != std::string::npos) {
          EXPECT_NE(std::string_view(" ,;:.)]}>=+-*/|&").find(text.back()), std::string_view::npos)
              << "row " << r << " ends inside a token: " << text;
          EXPECT_GE(style::StringWidth(rows[r]), width - 16) << "broke far from the edge";
        }
        joined += text;
      }
      EXPECT_EQ(joined, line) << "the rows hold the line exactly";
      EXPECT_EQ(rows.size() > 1, static_cast<int>(line.size()) > width - 2);
    }
  }
  EXPECT_EQ(RenderPlain("```\nprint(alpha, beta)\n```", 16), "▎ print(alpha, \n↪ beta)");
}

// Before a word breaks, the blanks beside the cells go: at every width no
// word of the table breaks where a layout without broken words exists.
TEST(TableLayout, PaddingGoesBeforeAWordBreaks) {
  struct Case {
    const char* name;
    std::string_view table;
    int width;
    const char* shows;  // a row as it is drawn
  };
  constexpr std::string_view two = "| key | value |\n|---|---|\n| retries | exponential-backoff-with-jitter |\n";
  const Case cases[] = {
      {"80: natural widths, a blank on each side", kApiTable, 80, "│ JavaScript │ AbortController │"},
      {"60: the blank after each cell goes", kApiTable, 60, "│ JavaScript│ AbortController│"},
      {"40: words break anyway, so the blanks stay", kApiTable, 40, "│ JavaScript │"},
      {"45: two columns keep a blank on each side", two, 45, "│ retries │ exponential-backoff-with-jitter │"},
      {"44: the blank after each cell goes", two, 44, "│ retries│ exponential-backoff-with-jitter│"},
      {"42: and the one before it", two, 42, "│retries│exponential-backoff-with-jitter│"},
      {"40: the word breaks anyway, so the blanks stay", two, 40, "│ retries │ exponential-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = RenderPlain(c.table, c.width);
    ExpectWithin(out, c.width);
    EXPECT_NE(out.find(c.shows), std::string::npos) << out;
  }
}

TEST(Footnotes, ReferencesAreNumberedAndDefinitionsFollowTheText) {
  const std::string out =
      RenderPlain("Second[^b] first[^a] again[^b] unknown[^zz].\n\n[^a]: Alpha.\n[^b]: Beta\n\n    more\n", 50);
  EXPECT_EQ(out,
            "Second[1] first[2] again[1] unknown[^zz].\n"
            "\n"
            "────────────\n"
            "[1] Beta\n"
            "\n"
            "    more\n"
            "\n"
            "[2] Alpha.")
      << out;
}

TEST(Footnotes, NumbersFollowTheAnswerAsItGrows) {
  Renderer renderer = testing::MakeRenderer(40);
  const std::string first = "A[^x].\n\nB[^y].\n\n[^x]: X.\n\n[^y]: Y.";
  EXPECT_NE(renderer.Render(first)->find("A[1]"), std::string::npos);
  // A new reference to y ahead of everything renumbers both notes.
  const std::string grown = "Z[^y].\n\n" + first;
  const std::string out = renderer.Render(grown).value();
  EXPECT_EQ(out, RenderPlain(grown, 40));
  EXPECT_NE(out.find("A[2]"), std::string::npos) << out;
  EXPECT_NE(out.find("[1] Y."), std::string::npos) << out;
}

TEST(Alerts, KindBecomesALabel) {
  struct Case {
    std::string_view markdown;
    std::string_view want;
  };
  const Case cases[] = {
      {"> [!NOTE]\n> Read this.", "│ Note\n│ Read this."},
      {"> [!tip]\n> Lower case works.", "│ Tip\n│ Lower case works."},
      {"> [!IMPORTANT]\n>\n> Own paragraph.", "│ Important\n│ Own paragraph."},
      {"> [!WARNING]", "│ Warning"},
      {"> [!CAUTION]\n> - a list", "│ Caution\n│ • a list"},
      {"> [!NOTE] inline text\n> stays a quote", "│ [!NOTE] inline text stays a quote"},
      {"> [!UNKNOWN]\n> plain quote", "│ [!UNKNOWN] plain quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.markdown));
    EXPECT_EQ(RenderPlain(c.markdown, 40), c.want);
  }
}

// Builds random answers from pieces that have broken widths before: wide
// and zero-width characters, tabs, long identifiers, squeezed tables,
// nesting, and checks every line of every rendering against the width.
TEST(Renderer, NoRenderedLineIsEverWiderThanAsked) {
  const std::string_view pieces[] = {
      "前",         "日本語", "🎉",   "e\u0301", "\u200b", "\u200d", "a",   "AbortController",
      "ctx.Done()", " ",      "  ",   "\t",      "`code`", "**b**",  "*i*", "[l](http://x.example/very/long/path)",
      "[^1]",       "\n",     "\n\n", "x_y_z",
  };
  const std::string_view blocks[] = {"", "> ", "- ", "1. ", "# ", "> [!NOTE]\n> ", "    ", "[^1]: "};
  std::mt19937 random(20240518);
  for (int round = 0; round < 400; ++round) {
    std::string markdown;
    const int parts = 1 + static_cast<int>(random() % 4);
    for (int p = 0; p < parts; ++p) {
      const int kind = static_cast<int>(random() % 3);
      auto text = [&](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += pieces[random() % std::size(pieces)];
        return t;
      };
      if (kind == 0) {
        markdown += std::string(blocks[random() % std::size(blocks)]) + text(1 + static_cast<int>(random() % 12));
      } else if (kind == 1) {
        markdown += "```go\n" + text(1 + static_cast<int>(random() % 8)) + "\n```";
      } else {
        const int columns = 1 + static_cast<int>(random() % 4);
        std::string head = "|", rule = "|", row = "|";
        for (int c = 0; c < columns; ++c) {
          head += " h" + text(1 + static_cast<int>(random() % 2)) + " |";
          rule += "-|";
          row += " " + text(1 + static_cast<int>(random() % 3)) + " |";
        }
        for (char& ch : head) ch = ch == '\n' ? ' ' : ch;
        for (char& ch : row) ch = ch == '\n' ? ' ' : ch;
        markdown += head + "\n" + rule + "\n" + row;
      }
      markdown += "\n\n";
    }
    const int width = 2 + static_cast<int>(random() % 50);
    const int margin = static_cast<int>(random() % 3);
    auto renderer = Renderer::New({.width = width + margin, .margin = margin, .profile = style::Profile::TrueColor});
    ASSERT_TRUE(renderer.has_value());
    const std::string out = renderer->Render(markdown).value();
    for (const std::string& line : SplitLines(out)) {
      ASSERT_LE(style::StringWidth(line), width + margin) << "width " << width << "\n" << markdown << "\n" << out;
    }
  }
}

}  // namespace
}  // namespace dovrel::markdown
