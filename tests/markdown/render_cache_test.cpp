#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/renderer.hpp"
#include "render_test_util.hpp"

namespace dovrel::markdown {
namespace {

using testing::MakeRenderer;
using testing::RichDocument;

// The streaming view re-renders a growing answer with one renderer; each
// frame must equal what a fresh renderer makes of the same text.
TEST(RendererCache, StreamingMatchesFreshRenderingAtEveryStep) {
  const std::string documents[] = {
      RichDocument(),
      // The table extension splits "[b]… two" off as a paragraph whose start
      // line cmark leaves unset, so its range must not be guessed.
      "---\n[b]: /y \"t\"\n2) two\n[a]\n|---|---|\n- [ ] task\n|---|---|\n",
  };
  for (const std::string& doc : documents) {
    for (const std::size_t piece : {1u, 7u, 60u}) {
      SCOPED_TRACE(piece);
      Renderer streaming = MakeRenderer(44, style::Profile::TrueColor, 2);
      for (std::size_t end = piece; end < doc.size() + piece; end += piece) {
        const std::string_view prefix = std::string_view(doc).substr(0, std::min(end, doc.size()));
        Renderer fresh = MakeRenderer(44, style::Profile::TrueColor, 2);
        ASSERT_EQ(streaming.Render(prefix).value(), fresh.Render(prefix).value()) << prefix;
      }
    }
  }
}

TEST(RendererCache, RenderingTheSameTextTwiceIsIdentical) {
  Renderer renderer = MakeRenderer(50, style::Profile::TrueColor, 2);
  const std::string first = renderer.Render(RichDocument()).value();
  EXPECT_EQ(renderer.Render(RichDocument()).value(), first);
  EXPECT_NE(renderer.Render("other").value(), first);
  EXPECT_EQ(renderer.Render(RichDocument()).value(), first);
}

// Documents stitched from fragments that make cmark change its mind as text
// arrives (setext underlines, tables swallowing paragraphs, lazy lines,
// late definitions, CR line ends), streamed in random pieces and edited in
// the middle: every rendering equals a fresh renderer's.
TEST(RendererCache, RandomDocumentsMatchFreshRendering) {
  const std::vector<std::string> fragments = testing::ChangingFragments();
  std::mt19937 random(7);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int doc = 0; doc < 150; ++doc) {
    std::string markdown;
    for (std::size_t n = 5 + pick(20); n > 0; --n) markdown += fragments[pick(fragments.size())];
    SCOPED_TRACE(markdown);
    Renderer streaming = MakeRenderer(40, style::Profile::TrueColor);
    for (std::size_t end = 0; end < markdown.size();) {
      end = std::min(markdown.size(), end + 1 + pick(20));
      const std::string_view prefix = std::string_view(markdown).substr(0, end);
      ASSERT_EQ(streaming.Render(prefix).value(), MakeRenderer(40, style::Profile::TrueColor).Render(prefix).value())
          << "at " << end;
    }
    std::string edited = markdown;
    edited.insert(pick(edited.size()), fragments[pick(fragments.size())]);
    ASSERT_EQ(streaming.Render(edited).value(), MakeRenderer(40, style::Profile::TrueColor).Render(edited).value());
  }
}

// A reference definition arriving later changes an earlier, unchanged block.
TEST(RendererCache, LaterLinkDefinitionsReachEarlierBlocks) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    std::string_view want;
  };
  const Case cases[] = {
      {"definition added", "see [docs]\n\nmore", "see [docs]\n\nmore\n\n[docs]: /a", "see docs (/a)\n\nmore"},
      {"definition changed", "see [docs]\n\n[docs]: /a", "see [docs]\n\n[docs]: /b", "see docs (/b)"},
      {"definition removed", "see [docs]\n\n[docs]: /a", "see [docs]\n\n", "see [docs]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer renderer = MakeRenderer(40);
    ASSERT_TRUE(renderer.Render(c.before).has_value());
    EXPECT_EQ(renderer.Render(c.after).value(), c.want);
  }
}

}  // namespace
}  // namespace dovrel::markdown
