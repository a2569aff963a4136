#include "markdown/stream.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/code_blocks.hpp"
#include "render_test_util.hpp"
#include "support/answer_corpus.hpp"

namespace dovrel::markdown {
namespace {

using testing::MakeRenderer;
using testing::RenderPlain;
using testing::RichDocument;

StreamDocument MakeDocument(int width, style::Profile profile, int margin = 0) {
  auto doc = StreamDocument::New({.width = width, .margin = margin, .profile = profile});
  EXPECT_TRUE(doc.has_value());
  return std::move(*doc);
}

// Streams `markdown` in pieces whose sizes `next_piece` picks. After every
// piece the blocks handed out so far must be the start of the whole
// answer's rendering (so none can change or come again); at the end they
// must be all of it. Returns the share of the rendering handed out before
// the answer ended.
double StreamAndCompare(std::string_view markdown, const std::function<std::size_t()>& next_piece, int width,
                        style::Profile profile, int margin) {
  Renderer fresh = MakeRenderer(width, profile, margin);
  const std::string want = fresh.Render(markdown).value();
  StreamDocument doc = MakeDocument(width, profile, margin);
  std::vector<std::string> taken;
  for (std::size_t pos = 0; pos < markdown.size();) {
    const std::size_t size = std::min(next_piece(), markdown.size() - pos);
    doc.Append(markdown.substr(pos, size));
    pos += size;
    for (std::string& block : doc.TakeFinal()) {
      EXPECT_FALSE(block.empty());
      taken.push_back(std::move(block));
    }
    (void)doc.Open();
    const std::string so_far = JoinBlocks(taken);
    if (!so_far.empty() && !want.starts_with(so_far + (so_far.size() < want.size() ? "\n\n" : ""))) {
      ADD_FAILURE() << "handed out a block the whole answer renders otherwise, at byte " << pos << "\n"
                    << so_far.substr(so_far.size() > 400 ? so_far.size() - 400 : 0);
      return 0;
    }
  }
  const double share =
      want.empty() ? 1.0 : static_cast<double>(JoinBlocks(taken).size()) / static_cast<double>(want.size());
  doc.End();
  for (std::string& block : doc.TakeFinal()) taken.push_back(std::move(block));
  EXPECT_EQ(doc.Open(), "");
  EXPECT_EQ(JoinBlocks(taken), want);
  return share;
}

TEST(StreamDocument, CorpusAnswerStreamedInPiecesRendersAsAWhole) {
  const std::string answer = dovrel::testing::Answer(20 * 1024);
  const double share = StreamAndCompare(answer, [] { return std::size_t{60}; }, 100, style::Profile::TrueColor, 2);
  // Everything but the last open block goes out while the answer streams.
  EXPECT_GT(share, 0.95);
  std::mt19937 random(11);
  StreamAndCompare(answer, [&] { return std::size_t{1} + random() % 200; }, 61, style::Profile::TrueColor, 2);
  StreamAndCompare(RichDocument(), [&] { return std::size_t{1} + random() % 9; }, 44, style::Profile::TrueColor, 2);
}

// Documents stitched from fragments that make cmark change its mind as
// text arrives (setext underlines, tables taking a paragraph's last line,
// lazy lines, late and early definitions, footnotes, CR line ends),
// streamed in random pieces.
TEST(StreamDocument, RandomDocumentsInRandomPiecesRenderAsAWhole) {
  const std::vector<std::string> fragments = testing::ChangingFragments();
  std::mt19937 random(7);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int doc = 0; doc < 300; ++doc) {
    std::string markdown;
    for (std::size_t n = 5 + pick(25); n > 0; --n) markdown += fragments[pick(fragments.size())];
    SCOPED_TRACE(markdown);
    StreamAndCompare(markdown, [&] { return 1 + pick(24); }, 40, style::Profile::TrueColor, pick(3));
    if (::testing::Test::HasFailure()) return;
  }
}

// What is final at a given point of the stream: the blocks handed out so
// far render as `final` alone does, and the open part as `open` alone does.
TEST(StreamDocument, FinalityOfBlocks) {
  struct Case {
    const char* name;
    std::string text;
    std::string final;
    std::string open;
  };
  const Case cases[] = {
      {"a paragraph followed by another block is final", "one\n\ntwo\n", "one\n", "two\n"},
      {"a paragraph may still become a setext heading", "Title\n", "", "Title\n"},
      {"... even after a blank line nothing follows yet", "one\n\n", "", "one\n"},
      {"a setext heading once the next block starts", "Title\n===\n\nnext\n", "Title\n===\n", "next\n"},
      {"a heading is final when the next line starts a block", "# H\ntext\n", "# H\n", "text\n"},
      {"a partial last line decides nothing", "one\n- x", "", "one\n- x"},
      {"an open code fence holds everything", "```\ncode\n\nmore\n\n# not a heading\n", "",
       "```\ncode\n\nmore\n\n# not a heading\n"},
      {"a closed fence is final when a block follows", "```\ncode\n```\nafter\n", "```\ncode\n```\n", "after\n"},
      {"a list can continue after a blank line", "- a\n- b\n\n", "", "- a\n- b\n"},
      {"... and is final once a paragraph starts at the margin", "- a\n\nafter\n", "- a\n", "after\n"},
      {"a quote can continue lazily", "> q\nlazy\n", "", "> q\nlazy\n"},
      {"... and is final after a blank line and a new block", "> q\n\nafter\n", "> q\n", "after\n"},
      {"an undefined reference keeps its block and all after it open", "see [docs]\n\nmore\n\nlast\n", "",
       "see [docs]\n\nmore\n\nlast\n"},
      {"a defined reference is final and the definition still applies", "[d]: /a\n\nsee [d]\n\nmore [d]\n",
       "[d]: /a\n\nsee [d]\n", "[d]: /a\n\nmore [d]\n"},
      {"a footnote reference keeps its block open", "note[^1]\n\nmore\n", "", "note[^1]\n\nmore\n"},
      {"a table header waits for its delimiter row", "para\n| a | b |\n", "", "para\n"},
      {"... and a header alone shows nothing yet", "| a | b |\n|--", "", ""},
      {"a table shows once its delimiter row is there", "| a | b |\n|---|---|\n| 1 |", "",
       "| a | b |\n|---|---|\n| 1 |"},
      {"CR line ends count as line ends", "one\r\rtwo\r\nthree\r", "one\r\r", "two\r\nthree\r"},
      {"a thematic break after a blank line ends a paragraph", "one\n\n---\n", "one\n", "---\n"},
      {"unclosed code on the last line waits for its backtick", "call `ctx", "", "call "},
      {"... and shows once it closes", "call `ctx` now", "", "call `ctx` now"},
      {"... or once the line ends", "call `ctx\n", "", "call `ctx\n"},
      {"unclosed link text waits", "see [this is", "", "see "},
      {"... so does a link waiting for its address", "see [this](http://x.exa", "", "see "},
      {"unclosed emphasis waits", "a *wor", "", "a "},
      {"a list marker is no emphasis", "* item *wor", "", "* item "},
      {"an earlier line keeps its raw marks", "a *b\nc", "", "a *b\nc"},
      {"code fences show their marks as they come", "```\nx = `a", "", "```\nx = `a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamDocument doc = MakeDocument(40, style::Profile::NoColor);
    doc.Append(c.text);
    EXPECT_EQ(JoinBlocks(doc.TakeFinal()), RenderPlain(c.final, 40));
    EXPECT_EQ(doc.Open(), RenderPlain(c.open, 40));
    EXPECT_TRUE(doc.TakeFinal().empty()) << "a block was handed out twice";
  }
}

// Numbered code blocks: the number in the margin of a top-level block's
// first line, counted as `CodeBlocks` counts (nested ones too), the same
// while the block is open and once it is final; nothing else changes.
TEST(StreamDocument, CodeBlocksCarryTheirNumberInTheMargin) {
  const std::string answer =
      "Intro\n\n```go\nfunc a() {}\n```\n\n- step\n\n  ```sh\n  make\n  ```\n\nthen\n\n    indented\n\nend\n";
  ASSERT_EQ(CodeBlocks(answer).size(), 3u);
  for (const std::size_t piece : {1u, 5u, 400u}) {
    SCOPED_TRACE(piece);
    auto doc = StreamDocument::New({.width = 40, .profile = style::Profile::NoColor}, CodeNumbers::Shown);
    ASSERT_TRUE(doc.has_value());
    std::vector<std::string> taken;
    bool open_numbered = false;
    for (std::size_t pos = 0; pos < answer.size(); pos += piece) {
      doc->Append(answer.substr(pos, piece));
      for (std::string& block : doc->TakeFinal()) taken.push_back(std::move(block));
      open_numbered = open_numbered || doc->Open().starts_with("1 ");
    }
    doc->End();
    for (std::string& block : doc->TakeFinal()) taken.push_back(std::move(block));
    if (piece < 400) {
      EXPECT_TRUE(open_numbered) << "the open code block showed no number";
    }
    // The margin of the first line of each top-level code block: its
    // language label when it has one, else its first line of code.
    std::string want = RenderPlain(answer, 40, 2);
    want.replace(want.rfind('\n', want.find("▎ go")) + 1, 2, "1 ");
    want.replace(want.rfind('\n', want.find("indented")) + 1, 2, "3 ");
    EXPECT_EQ(JoinBlocks(taken), want);
  }
}

// A resize in the middle: what was handed out stays, the rest takes the
// new width, and the definitions handed out still apply.
TEST(StreamDocument, ResetRendersTheOpenRestAtTheNewWidth) {
  StreamDocument doc = MakeDocument(60, style::Profile::NoColor);
  doc.Append("[d]: /a\n\nfirst block\n\n");
  const std::string later = "a longer paragraph that wraps at the narrow width and links [d]\n";
  doc.Append(later);
  EXPECT_EQ(JoinBlocks(doc.TakeFinal()), RenderPlain("first block", 60));
  ASSERT_TRUE(doc.Reset({.width = 20, .margin = 0, .profile = style::Profile::NoColor}).has_value());
  EXPECT_EQ(doc.Open(), RenderPlain("[d]: /a\n\n" + later, 20));
  EXPECT_TRUE(doc.TakeFinal().empty());
  doc.End();
  EXPECT_EQ(JoinBlocks(doc.TakeFinal()), RenderPlain("[d]: /a\n\n" + later, 20));
}

}  // namespace
}  // namespace dovrel::markdown
