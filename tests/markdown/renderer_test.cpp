/*
 * Renders small Markdown samples and compares the result with exact strings, or checks each output
 * line for its width and each byte for stray control characters. Layout cases go through
 * RenderPlain, which builds a fresh uncoloured renderer per call, while cases about colour, margin
 * or code overflow use MakeRenderer. Those that set a palette or ASCII drawing, or expect a
 * refusal, call Renderer::New and look at its result themselves. No renderer is shared between
 * tests, so they can run in any order.
 */
#include "markdown/renderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "render_test_util.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {
namespace {

using testing::MakeRenderer;
using testing::RenderPlain;
using testing::RichDocument;
using testing::SplitLines;

TEST(Renderer, RendersEveryElement) {
  struct Case {
    const char* name;
    std::string_view markdown;
    int width;
    std::string_view want;
  };
  // The small widths are picked to force a break. 7 holds "aaa bbb" exactly, so "ccc" starts the
  // next line; 4 cuts ten letters into 4, 4 and 2; 12 leaves ten cells beside the two-cell bullet,
  // so "cccc" moves down and is indented under the text.
  const Case cases[] = {
      {"headings show their level", "# A\n\n### B *c*", 40, "# A\n\n### B c"},
      {"paragraph wraps at words", "aaa bbb ccc ddd", 7, "aaa bbb\nccc ddd"},
      {"long word is cut", "abcdefghij", 4, "abcd\nefgh\nij"},
      {"inline styles keep their text", "*a* **b** ~~c~~ `d  e`", 40, "a b c d  e"},
      {"hard break", "one\\\ntwo  \nthree", 40, "one\ntwo\nthree"},
      {"link shows its address", "[text](https://u.example/x \"T\")", 40, "text (https://u.example/x)"},
      {"autolink shows once", "<https://u.example> www.x.org me@x.org", 60, "https://u.example www.x.org me@x.org"},
      {"reference link", "[r]\n\n[r]: /path", 40, "r (/path)"},
      {"image is alt text and address", "![a chart](c.png)", 40, "Image: a chart (c.png)"},
      {"bullets change with depth", "- a\n  - b\n    - c\n      - d", 40, "• a\n  ◦ b\n    ▪ c\n      • d"},
      {"numbers align right", "9. a\n10. b", 40, " 9. a\n10. b"},
      {"paren delimiter", "3) x", 40, "3) x"},
      {"task boxes", "- [ ] open\n- [x] done", 40, "[ ] open\n[✓] done"},
      {"ordered task", "1. [x] done", 40, "1. [✓] done"},
      {"loose list", "- a\n\n- b", 40, "• a\n\n• b"},
      {"item text wraps under itself", "- aaaa bbbb cccc", 12, "• aaaa bbbb\n  cccc"},
      {"list too narrow to indent shows its words", "- aaa\n- bbb", 6, "aaa\nbbb"},
      {"empty item", "- \n- x", 40, "•\n• x"},
      {"quote bar", "> a\n>\n> b", 40, "│ a\n│\n│ b"},
      {"nested quote", "> > a", 40, "│ │ a"},
      {"horizontal rule fills the width", "---", 10, "──────────"},
      {"code has a gutter, tabs expanded", "```\nx\n\ty\n```", 40, "▎ x\n▎     y"},
      {"indented code", "    code", 40, "▎ code"},
      {"html block", "<div>\nx\n</div>", 40, "<div>\nx\n</div>"},
      {"table with alignment", "| a | b | c |\n|:--|--:|:-:|\n| 1 | 2 | 3 |\n| xx | yy | zzz |", 40,
       "┌────┬────┬─────┐\n"
       "│ a  │  b │  c  │\n"
       "├────┼────┼─────┤\n"
       "│ 1  │  2 │  3  │\n"
       "│ xx │ yy │ zzz │\n"
       "└────┴────┴─────┘"},
      {"blocks are separated by one blank line", "a\n\n\n\nb", 40, "a\n\nb"},
      {"empty document", "", 40, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RenderPlain(c.markdown, c.width), c.want);
  }
}

TEST(Renderer, MarginIndentsNonBlankLines) {
  // The blank line between the blocks stays empty, but the blank line inside the quote still has
  // its bar and so gets the margin too.
  EXPECT_EQ(RenderPlain("# T\n\n> a\n>\n> b", 40, 2), "  # T\n\n  │ a\n  │\n  │ b");
}

TEST(Renderer, CodeLinesWrapOrClip) {
  const std::string_view code = "```\n0123456789abcdef\n```";
  // The gutter takes two of the ten cells, which leaves eight: the 16 characters fill two wrapped
  // rows exactly, while clipping keeps the first eight and adds no mark.
  Renderer wrap = MakeRenderer(10, style::Profile::NoColor, 0, CodeOverflow::Wrap);
  Renderer clip = MakeRenderer(10, style::Profile::NoColor, 0, CodeOverflow::Clip);
  EXPECT_EQ(wrap.Render(code).value(), "▎ 01234567\n↪ 89abcdef");
  EXPECT_EQ(clip.Render(code).value(), "▎ 01234567");
}

TEST(Renderer, WrappedCodeKeepsItsColourAcrossTheBreak) {
  Renderer renderer = MakeRenderer(10, style::Profile::TrueColor);
  // With its quotes the literal is 16 characters, twice the eight cells beside the gutter, so one
  // string token covers two rows.
  const std::string out = renderer.Render("```c\n\"abcdefghijklmn\"\n```").value();
  // MakeRenderer sets no palette, so the expected colour comes from a default Palette.
  const std::string green = style::ForegroundSequence(Palette{}.string, style::Profile::TrueColor);
  auto lines = SplitLines(out);
  ASSERT_EQ(lines.size(), 3u);  // the language label, then the code
  lines.erase(lines.begin());
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_NE(line.find(green), std::string::npos);
    // Each row must open the colour and close it again by itself; otherwise the colour would run
    // on into the next row's gutter.
    EXPECT_TRUE(line.ends_with(style::kReset));
  }
}

TEST(Renderer, SqueezedTableWrapsCellsAndTooNarrowTableBecomesRecords) {
  const std::string table =
      "| name | description |\n|---|---|\n| alpha | a long description that cannot fit in one line |";
  const std::string squeezed = RenderPlain(table, 30);
  // Seven dashes are "alpha" plus a blank on each side: the short column keeps its natural width,
  // and the description gets the 20 cells left after three borders.
  EXPECT_TRUE(squeezed.starts_with("┌───────┬"));
  for (const std::string& line : SplitLines(squeezed)) {
    SCOPED_TRACE(line);
    EXPECT_EQ(style::StringWidth(line), 30);  // shrunk to fit exactly
  }
  // Six one-character columns with a blank on each side need 6 * 3 cells plus 7 borders, 25 in
  // all. At 20 the row is written as one "header: value" line per column instead.
  const std::string wide = "| a | b | c | d | e | f |\n|-|-|-|-|-|-|\n| 1 | 2 | 3 | 4 | 5 | 6 |";
  EXPECT_EQ(RenderPlain(wide, 20), "a: 1\nb: 2\nc: 3\nd: 4\ne: 5\nf: 6");
}

TEST(Renderer, NoLineIsWiderThanTheWidth) {
  for (const int width : {20, 23, 31, 40, 57, 80, 132}) {
    for (const auto overflow : {CodeOverflow::Wrap, CodeOverflow::Clip}) {
      SCOPED_TRACE(width);
      Renderer renderer = MakeRenderer(width, style::Profile::TrueColor, 2, overflow);
      const std::string out = renderer.Render(RichDocument()).value();
      // A final newline would also make SplitLines return an extra empty line.
      EXPECT_FALSE(out.ends_with('\n'));
      for (const std::string& line : SplitLines(out)) {
        SCOPED_TRACE(line);
        // The width includes the margin of 2, so the whole line is measured, indent and all.
        EXPECT_LE(style::StringWidth(line), width);
      }
    }
  }
}

TEST(Renderer, WideCharactersAndEmojiCountTwoCells) {
  EXPECT_EQ(RenderPlain("日本語 日本語", 8), "日本語\n日本語");
  EXPECT_EQ(RenderPlain("🎉🎉 🎉", 6), "🎉🎉\n🎉");
  // Two characters fill four cells and a third would need six, so the fifth cell stays unused
  // rather than holding half a character.
  EXPECT_EQ(RenderPlain("日本語日本", 5), "日本\n語日\n本");
}

TEST(Renderer, ColoursComeFromThePalette) {
  Palette palette;
  palette.keyword = "#ff0000";
  palette.heading1 = "#00ff00";
  auto renderer = Renderer::New({.width = 40, .palette = palette, .profile = style::Profile::TrueColor});
  ASSERT_TRUE(renderer.has_value());
  const std::string out = renderer->Render("# T\n\n```go\nfunc f() {}\n```").value();
  EXPECT_NE(out.find("\x1b[1m\x1b[38;2;0;255;0m# T"), std::string::npos) << out;
  // The reset directly after "func" shows that the keyword colour ends with the word.
  EXPECT_NE(out.find("\x1b[38;2;255;0;0mfunc\x1b[0m"), std::string::npos) << out;
  EXPECT_EQ(RenderPlain("# T\n\n```go\nfunc f() {}\n```", 40).find('\x1b'), std::string::npos);
}

TEST(Renderer, UnknownLanguageStaysPlainCode) {
  Renderer renderer = MakeRenderer(40, style::Profile::TrueColor);
  const std::string code_colour = style::ForegroundSequence(Palette{}.code, style::Profile::TrueColor);
  const auto lines = SplitLines(renderer.Render("```klingon\nfunc if\n```").value());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("klingon"), std::string::npos);
  // The code must be one unbroken run in the plain code colour; treating "func" or "if" as a
  // keyword would put a sequence in between.
  EXPECT_TRUE(lines[1].ends_with(" " + code_colour + "func if" + "\x1b[0m")) << lines[1];
}

// Every escape byte in the output must open one of our SGR sequences.
void ExpectOnlyOurEscapes(std::string_view out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      // A failed ASSERT leaves only this helper, and the caller carries on. This one also keeps
      // the read of out[i + 1] in bounds.
      ASSERT_LT(i + 1, out.size());
      ASSERT_EQ(out[i + 1], '[') << "escape at " << i;
      std::size_t j = i + 2;
      while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';')) ++j;
      ASSERT_LT(j, out.size());
      ASSERT_EQ(out[j], 'm') << "non-SGR sequence at " << i;
      // Leaves i on the closing 'm'; the loop's increment then steps past it.
      i = j;
      continue;
    }
    // The unsigned cast matters here: UTF-8 bytes from 0x80 up would be negative in a signed char
    // and fail as control bytes.
    EXPECT_TRUE(c >= 0x20 || c == '\n') << "control byte " << int(c) << " at " << i;
    EXPECT_NE(c, 0x7f) << "DEL at " << i;
    // UTF-8 encodes U+0080 to U+009F as 0xc2 followed by 0x80 to 0x9f; 0xc2 0xa0, the no-break
    // space, is allowed.
    if (c == 0xc2 && i + 1 < out.size()) {
      const auto next = static_cast<unsigned char>(out[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next < 0xa0) << "C1 control at " << i;
    }
  }
}

TEST(Renderer, ControlCharactersFromTheSourceAreNeutralised) {
  // The literal is split before "31m" because a hex escape takes every hex digit that follows, so
  // "\x9b31" would be read as one number.
  const std::string evil =
      "\x1b[2J\x1b]8;;http://evil\x07x\x1b]8;;\x07\x1b]52;c;Zm9v\x07\x08\r\x7f\xc2\x9b"
      "31m";
  // Puts the string into each kind of element, since they reach the output by different routes.
  // The numeric entities contain no control byte in the source; they become one only when the
  // parser decodes them.
  const std::string markdown = "# head " + evil + "\n\npara " + evil + " `code " + evil + "` [link " + evil +
                               "](http://x/" + evil + ")\n\n![alt " + evil + "](y)\n\n```python\nprint('" + evil +
                               "')\n```\n\n```\n" + evil + "\n```\n\n| h " + evil + " |\n|---|\n| c " + evil +
                               " |\n\n<div>" + evil + "</div>\n\nentities &#27;[31m &#x9b;31m &#7; <span>" + evil +
                               "</span>\n\n- item " + evil + "\n\n> quote " + evil;
  for (const auto profile : {style::Profile::NoColor, style::Profile::TrueColor}) {
    Renderer renderer = MakeRenderer(60, profile, 2);
    const std::string out = renderer.Render(markdown).value();
    ExpectOnlyOurEscapes(out);
    EXPECT_NE(out.find("␛"), std::string::npos);  // shown, not silently dropped
  }
}

TEST(Renderer, DeepNestingStaysWithinTheWidth) {
  std::string quotes(3000, '>');
  quotes += " deep";
  std::string list;
  // Each item is indented two spaces more than the one before, which nests the list 200 levels
  // deep.
  for (int i = 0; i < 200; ++i) list += std::string(static_cast<std::size_t>(2 * i), ' ') + "- level\n";
  for (const std::string& markdown : {quotes, list}) {
    Renderer renderer = MakeRenderer(30, style::Profile::TrueColor, 2);
    const auto out = renderer.Render(markdown);
    ASSERT_TRUE(out.has_value());
    EXPECT_NE(out->find("deep") + out->find("level"), std::string::npos);
    for (const std::string& line : SplitLines(*out)) EXPECT_LE(style::StringWidth(line), 30) << line;
  }
}

TEST(Renderer, RefusesAWidthWithoutRoomForText) {
  // What counts is width minus margin, which must be at least 2; 4 with a margin of 2 is the
  // smallest accepted here. A negative margin is refused even though it would leave room.
  EXPECT_FALSE(Renderer::New({.width = 2, .margin = 2}).has_value());
  EXPECT_FALSE(Renderer::New({.width = 0, .margin = 0}).has_value());
  EXPECT_FALSE(Renderer::New({.width = 10, .margin = -1}).has_value());
  EXPECT_FALSE(Renderer::New({.width = 3, .margin = 2}).has_value());  // one cell cannot hold a wide character
  EXPECT_TRUE(Renderer::New({.width = 4, .margin = 2}).has_value());
}

}  // namespace
}  // namespace dovrel::markdown

namespace dovrel::markdown {
namespace {

// Plain mode's answers: the same layout, drawn without line characters.
TEST(Renderer, AsciiDrawsTablesQuotesAndRulesWithoutLineCharacters) {
  struct Case {
    const char* name;
    std::string markdown;
    std::vector<std::string> want;  // lines of the ASCII rendering
  };
  const Case cases[] = {
      {"table", "| a | b |\n|---|---|\n| 1 | 2 |\n", {"+---+---+", "| a | b |", "+---+---+", "| 1 | 2 |", "+---+---+"}},
      {"quote", "> said\n", {"| said"}},
      {"rule", "---\n", {std::string(30, '-')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ascii = Renderer::New({.width = 30, .margin = 0, .profile = style::Profile::NoColor, .ascii = true});
    // Differs from the first renderer only in the ascii option, so any difference in output comes
    // from that.
    auto lines_drawn = Renderer::New({.width = 30, .margin = 0, .profile = style::Profile::NoColor});
    ASSERT_TRUE(ascii.has_value() && lines_drawn.has_value());
    const auto plain = ascii->Render(c.markdown);
    const auto drawn = lines_drawn->Render(c.markdown);
    ASSERT_TRUE(plain.has_value() && drawn.has_value());
    std::vector<std::string> got = SplitLines(*plain);
    // On a line of blanks only, find_last_not_of returns npos, and adding 1 wraps to 0, so the
    // whole line is erased.
    for (std::string& line : got) line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(SplitLines(*plain).size(), SplitLines(*drawn).size()) << "the same layout";
    EXPECT_NE(*plain, *drawn);
  }
}

}  // namespace
}  // namespace dovrel::markdown
