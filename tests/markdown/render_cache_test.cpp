#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "markdown/renderer.hpp"
#include "render_test_util.hpp"

namespace dovrel::markdown {
namespace {

using testing::MakeRenderer;
using testing::RichDocument;

// The streaming view re-renders a growing answer with one renderer; each
// frame must equal what a fresh renderer makes of the same text.
TEST(RendererCache, StreamingMatchesFreshRenderingAtEveryStep) {
  const std::string doc = RichDocument();
  for (const std::size_t piece : {1u, 7u, 60u}) {
    SCOPED_TRACE(piece);
    Renderer streaming = MakeRenderer(44, style::Profile::TrueColor, 2);
    for (std::size_t end = piece; end < doc.size() + piece; end += piece) {
      const std::string_view prefix = std::string_view(doc).substr(0, std::min(end, doc.size()));
      Renderer fresh = MakeRenderer(44, style::Profile::TrueColor, 2);
      ASSERT_EQ(streaming.Render(prefix).value(), fresh.Render(prefix).value()) << "at " << prefix.size();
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

// A reference definition arriving later changes an earlier, unchanged block.
TEST(RendererCache, LaterLinkDefinitionsReachEarlierBlocks) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    std::string_view want;
  };
  const Case cases[] = {
      {"definition added", "see [docs]\n\nmore", "see [docs]\n\nmore\n\n[docs]: /a",
       "see docs (/a)\n\nmore"},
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
