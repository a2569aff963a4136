#include "repl/answer_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/renderer.hpp"
#include "style/style.hpp"
#include "support/answer_corpus.hpp"

namespace dovrel::repl {
namespace {

markdown::Options Plain(int width) { return {.width = width, .profile = style::Profile::NoColor}; }

std::string Rendered(std::string_view markdown, int width) {
  return markdown::Renderer::New(Plain(width))->Render(markdown).value();
}

// What the terminal holds after Println of each text: the text and a line break.
struct Scrollback {
  std::string text;
  int prints = 0;
  void Print(const std::string& piece) {
    if (piece.empty()) return;
    text += piece + "\n";
    ++prints;
  }
};

TEST(AnswerStream, AnAnswerThatFitsStaysLiveAndEndsWhole) {
  auto stream = AnswerStream::New(Plain(60), markdown::CodeNumbers::Hidden);
  ASSERT_TRUE(stream.has_value());
  const std::string answer = "# Title\n\nA short answer.\n\n- one\n- two\n";
  for (char c : answer) {
    stream->Append(std::string(1, c));
    EXPECT_EQ(stream->Frame(20, "H"), "");
  }
  EXPECT_EQ(stream->Live(), Rendered(answer, 60));
  EXPECT_FALSE(stream->Printed());
  EXPECT_EQ(stream->End(), Rendered(answer, 60));
}

// A long answer streamed in 60-byte pieces: its blocks reach the scroll-back
// under the header while it streams, and at the end the scroll-back holds
// the whole rendering once.
TEST(AnswerStream, ALongAnswerGoesToTheScrollBackOnceAsItCompletes) {
  const std::string answer = testing::Answer(8 * 1024);
  auto stream = AnswerStream::New(Plain(80), markdown::CodeNumbers::Hidden);
  ASSERT_TRUE(stream.has_value());
  Scrollback back;
  bool printed_while_streaming = false;
  for (std::size_t pos = 0; pos < answer.size(); pos += 60) {
    stream->Append(answer.substr(pos, 60));
    back.Print(stream->Frame(12, "◆ model"));
    printed_while_streaming = printed_while_streaming || back.prints > 1;
  }
  EXPECT_TRUE(printed_while_streaming);
  EXPECT_TRUE(back.text.starts_with("◆ model\n  # Fixing the upload path\n")) << back.text.substr(0, 200);
  back.Print(stream->End());
  EXPECT_EQ(back.text, "◆ model\n" + Rendered(answer, 80) + "\n");
  EXPECT_EQ(stream->Live(), "");
}

// Esc or an error in the middle ends the answer where it stopped: what was
// printed stays, the rest follows once.
TEST(AnswerStream, AnAnswerCutShortPrintsItsRestOnce) {
  const std::string answer = testing::Answer(8 * 1024).substr(0, 3000);
  auto stream = AnswerStream::New(Plain(80), markdown::CodeNumbers::Hidden);
  Scrollback back;
  for (std::size_t pos = 0; pos < answer.size(); pos += 60) {
    stream->Append(answer.substr(pos, 60));
    back.Print(stream->Frame(12, "H"));
  }
  ASSERT_TRUE(stream->Printed());
  back.Print(stream->End());
  EXPECT_EQ(back.text, "H\n" + Rendered(answer, 80) + "\n");
}

// A resize: printed blocks stay at the old width, the rest takes the new one.
TEST(AnswerStream, AResizeLaysOutOnlyWhatIsNotPrinted) {
  const std::string answer = testing::Answer(8 * 1024);
  auto stream = AnswerStream::New(Plain(100), markdown::CodeNumbers::Hidden);
  Scrollback back;
  std::size_t pos = 0;
  for (; pos < answer.size() / 2; pos += 60) {
    stream->Append(answer.substr(pos, 60));
    back.Print(stream->Frame(12, "H"));
  }
  ASSERT_TRUE(stream->Printed());
  const std::string before = back.text;
  stream->Resize(Plain(50));
  for (; pos < answer.size(); pos += 60) {
    stream->Append(answer.substr(pos, 60));
    back.Print(stream->Frame(12, "H"));
    EXPECT_LE(style::Width(stream->Live()), 50);
  }
  back.Print(stream->End());
  ASSERT_TRUE(back.text.starts_with(before));
  const std::string after = back.text.substr(before.size());
  EXPECT_LE(style::Width(after), 50);
  // Nothing lost, nothing twice: the words of the answer appear as often as
  // in one rendering.
  const auto count = [](std::string_view text, std::string_view word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++n;
    return n;
  };
  for (const std::string_view word : {"## Step", "func handle", "| option", "Note: the limit"}) {
    EXPECT_EQ(count(back.text, word), count(Rendered(answer, 100), word)) << word;
  }
}

// Before anything is printed a resize lays the whole answer out again.
TEST(AnswerStream, AResizeBeforePrintingRendersEverythingAtTheNewWidth) {
  auto stream = AnswerStream::New(Plain(100), markdown::CodeNumbers::Hidden);
  const std::string answer = "first paragraph with quite a few words in it\n\nsecond one\n";
  stream->Append(answer);
  EXPECT_EQ(stream->Frame(30, "H"), "");
  stream->Resize(Plain(25));
  EXPECT_EQ(stream->Frame(30, "H"), "");
  EXPECT_EQ(stream->Live(), Rendered(answer, 25));
  EXPECT_EQ(stream->End(), Rendered(answer, 25));
}

}  // namespace
}  // namespace dovrel::repl
