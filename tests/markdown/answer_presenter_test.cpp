#include "markdown/answer_presenter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "style/style.hpp"
#include "support/answer_corpus.hpp"

namespace dovrel::markdown {
namespace {

Options Plain(int width) { return {.width = width, .profile = style::Profile::NoColor}; }

std::string Rendered(std::string_view markdown, int width) {
  return Renderer::New(Plain(width))->Render(markdown).value();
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

TEST(AnswerPresenter, AnAnswerThatFitsStaysLiveAndEndsWhole) {
  auto stream = AnswerPresenter::New(Plain(60), CodeNumbers::Hidden);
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
TEST(AnswerPresenter, ALongAnswerGoesToTheScrollBackOnceAsItCompletes) {
  const std::string answer = testing::Answer(8 * 1024);
  auto stream = AnswerPresenter::New(Plain(80), CodeNumbers::Hidden);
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
TEST(AnswerPresenter, AnAnswerCutShortPrintsItsRestOnce) {
  const std::string answer = testing::Answer(8 * 1024).substr(0, 3000);
  auto stream = AnswerPresenter::New(Plain(80), CodeNumbers::Hidden);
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
TEST(AnswerPresenter, AResizeLaysOutOnlyWhatIsNotPrinted) {
  const std::string answer = testing::Answer(8 * 1024);
  auto stream = AnswerPresenter::New(Plain(100), CodeNumbers::Hidden);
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
TEST(AnswerPresenter, AResizeBeforePrintingRendersEverythingAtTheNewWidth) {
  auto stream = AnswerPresenter::New(Plain(100), CodeNumbers::Hidden);
  const std::string answer = "first paragraph with quite a few words in it\n\nsecond one\n";
  stream->Append(answer);
  EXPECT_EQ(stream->Frame(30, "H"), "");
  stream->Resize(Plain(25));
  EXPECT_EQ(stream->Frame(30, "H"), "");
  EXPECT_EQ(stream->Live(), Rendered(answer, 25));
  EXPECT_EQ(stream->End(), Rendered(answer, 25));
}

// With no room to hold anything (the one-shot's window) every block is
// committed the moment it is final, without a header line, and the commits
// and the rest read as the one rendering of the whole answer.
TEST(AnswerPresenter, NoRoomCommitsEachFinalBlockAtOnce) {
  const std::string answer = testing::Answer(6 * 1024);
  auto presenter = AnswerPresenter::New(Plain(80), CodeNumbers::Hidden);
  ASSERT_TRUE(presenter.has_value());
  Scrollback back;
  for (std::size_t pos = 0; pos < answer.size(); pos += 60) {
    presenter->Append(answer.substr(pos, 60));
    back.Print(presenter->Frame(0));
  }
  EXPECT_GT(back.prints, 3);
  back.Print(presenter->End());
  EXPECT_EQ(back.text, Rendered(answer, 80) + "\n");
}

// A block is final once the next one has started on a complete line.
TEST(AnswerPresenter, TheFirstBlockCommittedHasNoBlankLineBefore) {
  auto presenter = AnswerPresenter::New(Plain(60), CodeNumbers::Hidden);
  ASSERT_TRUE(presenter.has_value());
  presenter->Append("first\n\nsecond\n\nthi");
  EXPECT_EQ(presenter->Frame(0), Rendered("first", 60));
  EXPECT_EQ(presenter->Live(), Rendered("second\n\nthi", 60));
  presenter->Append("rd\n\nfourth");
  EXPECT_EQ(presenter->Frame(0), "\n" + Rendered("second", 60));
  EXPECT_EQ(presenter->Frame(0), "");  // nothing new
  EXPECT_EQ(presenter->Live(), Rendered("third\n\nfourth", 60));
  EXPECT_EQ(presenter->End(), "\n" + Rendered("third\n\nfourth", 60));
}

TEST(LastLines, KeepsTheLastLinesCountedFromTheEnd) {
  struct Case {
    std::string_view text;
    int count;
    std::string_view want;
  };
  const Case cases[] = {
      {"", 3, ""},
      {"one", 1, "one"},
      {"one", 3, "one"},
      {"a\nb\nc", 2, "b\nc"},
      {"a\nb\nc", 3, "a\nb\nc"},
      {"a\nb\nc", 9, "a\nb\nc"},
      {"a\nb\nc\n", 1, ""},  // a line break at the end starts an empty last line
      {"a\nb\nc\n", 2, "c\n"},
      {"\nx\ny", 2, "x\ny"},
      {"\nx\ny", 3, "\nx\ny"},
      {"\n\n", 2, "\n"},
      {"a\n\nb", 2, "\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastLines(c.text, c.count), c.want)
        << ::testing::PrintToString(std::string(c.text)) << ", count " << c.count;
  }
}

}  // namespace
}  // namespace dovrel::markdown
