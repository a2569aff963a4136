// The renderer's output for a corpus of answers, byte for byte, against
// renderings kept in tests/markdown/golden: work on the renderer's speed
// must not change a single byte of what it draws. After a deliberate change
// of the output, DOVREL_UPDATE_GOLDEN=1 rewrites the files (review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "markdown/renderer.hpp"
#include "render_test_util.hpp"
#include "support/answer_corpus.hpp"

namespace dovrel::markdown {
namespace {

using testing::RichDocument;

// Text an answer may carry that must reach the screen inert or intact:
// escape sequences, C0 and C1 controls, broken UTF-8, CR line ends, tabs,
// wide and combining characters, words longer than any line.
std::string HostileDocument() {
  return "# Title \x1b[31mred\x1b[0m and \x07"
         "bell\n\n"
         "Para with \x9b C1, broken \xff\xfe bytes, DEL \x7f"
         " and a tab\there.\r\n"
         "CRLF line two\r\nlone CR\rthree\n\n"
         "`code \x1b]0;title\x07 span` and **bold \x1b[2J**\n\n"
         "```c\nint\tx = 1;\t// tab\n\x1b[1mnot bold\x1b[0m\n  e\xcc\x81 combining\n```\n\n"
         "Wide: 漢字かな交じり文 and emoji 👩‍👩‍👧 🇫🇷 ok\n\n"
         "Averyveryveryverylongwordwithoutanyspaceatallthatmustbreakinsideitselfsomewhere end\n\n"
         "| a\x1b[7m | 日本 |\n|---|:-:|\n| \x01 | x |\n\n"
         "<div>\x1b[5mblink</div>\n";
}

// Containers nested past what can be drawn, alerts, footnotes, reference
// links, a table too narrow for its columns.
std::string NestedDocument() {
  std::string doc;
  for (int i = 0; i < 20; ++i)
    doc += std::string(static_cast<std::size_t>(i), ' ') + "- level " + std::to_string(i) + "\n";
  doc += "\n";
  for (int i = 1; i < 20; ++i)
    doc += std::string(static_cast<std::size_t>(i), '>') + " quote " + std::to_string(i) + "\n";
  doc +=
      "\n> [!WARNING]\n> Mind the gap.\n\n> [!tip]\n\nText with a note[^1] and another[^b].\n\n"
      "[^1]: The first note, long enough to wrap around at a narrow width for sure.\n"
      "[^b]: Second.\n\n"
      "| one | two | three | four | five | six | seven | eight |\n"
      "|-----|-----|-------|------|------|-----|-------|-------|\n"
      "| a | b | c | d | e | f | g | h |\n\n"
      "[same](same) [https://x.y](https://x.y) <https://auto.link> [](/empty) ![](/img.png) "
      "[ref][r] ![alt *em*](/a.png \"t\")\n\n[r]: /target \"Title\"\n";
  return doc;
}

struct Case {
  const char* name;  // also the golden file's name
  std::string markdown;
  Options options;
};

Palette Monochrome() {
  Palette palette;
  palette.monochrome = true;
  return palette;
}

std::vector<Case> Cases() {
  using style::Profile;
  return {
      {"rich_truecolor_80", RichDocument(), {.width = 80, .profile = Profile::TrueColor}},
      {"rich_truecolor_44", RichDocument(), {.width = 44, .profile = Profile::TrueColor}},
      {"rich_ansi256_30", RichDocument(), {.width = 30, .margin = 0, .profile = Profile::Ansi256}},
      {"rich_ansi16_60_clip",
       RichDocument(),
       {.width = 60, .profile = Profile::Ansi16, .code_overflow = CodeOverflow::Clip}},
      {"rich_plain_20", RichDocument(), {.width = 20, .margin = 1, .profile = Profile::NoColor}},
      {"rich_monochrome_50", RichDocument(), {.width = 50, .palette = Monochrome(), .profile = Profile::TrueColor}},
      {"corpus_truecolor_100", dovrel::testing::Answer(8 << 10), {.width = 100, .profile = Profile::TrueColor}},
      {"corpus_ansi256_36", dovrel::testing::Answer(4 << 10), {.width = 36, .profile = Profile::Ansi256}},
      {"hostile_truecolor_40", HostileDocument(), {.width = 40, .profile = Profile::TrueColor}},
      {"hostile_plain_12", HostileDocument(), {.width = 12, .margin = 0, .profile = Profile::NoColor}},
      {"nested_truecolor_70", NestedDocument(), {.width = 70, .profile = Profile::TrueColor}},
      {"nested_ansi16_24", NestedDocument(), {.width = 24, .profile = Profile::Ansi16}},
  };
}

std::string GoldenPath(const Case& c) { return std::string(DOVREL_TEST_DATA_DIR) + "/golden/" + c.name + ".txt"; }

std::optional<std::string> ReadGolden(const Case& c) {
  std::ifstream file(GoldenPath(c), std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream golden;
  golden << file.rdbuf();
  return golden.str();
}

TEST(RendererGolden, OutputMatchesTheKeptRenderings) {
  const bool update = std::getenv("DOVREL_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto renderer = Renderer::New(c.options);
    ASSERT_TRUE(renderer.has_value());
    const auto out = renderer->Render(c.markdown);
    ASSERT_TRUE(out.has_value());
    if (update) {
      std::ofstream(GoldenPath(c), std::ios::binary) << *out;
      continue;
    }
    const auto golden = ReadGolden(c);
    ASSERT_TRUE(golden.has_value()) << "no golden file " << GoldenPath(c);
    EXPECT_EQ(*out, *golden);
  }
}

// A renderer that has streamed the answer piece by piece ends on the same
// bytes as the kept rendering of the whole.
TEST(RendererGolden, StreamedRenderingEndsOnTheKeptRendering) {
  if (std::getenv("DOVREL_UPDATE_GOLDEN") != nullptr) return;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto renderer = Renderer::New(c.options);
    ASSERT_TRUE(renderer.has_value());
    for (std::size_t end = 97; end < c.markdown.size(); end += 97) {
      ASSERT_TRUE(renderer->Render(std::string_view(c.markdown).substr(0, end)).has_value());
    }
    const auto golden = ReadGolden(c);
    ASSERT_TRUE(golden.has_value()) << "no golden file " << GoldenPath(c);
    EXPECT_EQ(renderer->Render(c.markdown).value(), *golden);
  }
}

}  // namespace
}  // namespace dovrel::markdown
