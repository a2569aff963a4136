#include "cli/rendered_answer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "markdown/renderer.hpp"
#include "runtime/vt_screen.hpp"
#include "support/answer_corpus.hpp"

namespace dovrel::cli {
namespace {

using runtime::testing::VtScreen;

// Output to a terminal in cooked mode: each line feed also returns the carriage.
std::string Cooked(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A temporary file standing for standard output; `Take` returns what was
// written since the last call.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() { std::fclose(file_); }
  std::FILE* File() { return file_; }
  std::string Take() {
    std::fflush(file_);
    std::fseek(file_, static_cast<long>(read_), SEEK_SET);
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
    read_ += text.size();
    return text;
  }

 private:
  std::FILE* file_;
  std::size_t read_ = 0;
};

// What a terminal of `width` × `height` shows in its scroll-back and window
// after `text` has been printed as it is.
std::vector<std::string> Printed(std::string_view text, int width, int height) {
  VtScreen screen(width, height);
  screen.Write(Cooked(text));
  return screen.History();
}

std::string FullRendering(std::string_view markdown, int width) {
  auto renderer = markdown::Renderer::New({.width = width - 1});
  return renderer->Render(markdown).value() + "\n";
}

// Streams `answer` in 60-byte pieces, each arriving on its own from the
// network (redrawn after every piece), and stops after `stop_at` bytes
// (ctrl+c).
std::vector<std::string> Stream(std::string_view answer, std::size_t stop_at, int width, int height) {
  Capture capture;
  auto out = RenderedAnswer::New(capture.File(), width, height);
  EXPECT_TRUE(out.has_value());
  VtScreen screen(width, height);
  for (std::size_t pos = 0; pos < stop_at; pos += 60) {
    out->Write(answer.substr(pos, std::min<std::size_t>(60, stop_at - pos)));
    out->Flush();
    screen.Write(Cooked(capture.Take()));
  }
  out->End();
  screen.Write(Cooked(capture.Take()));
  return screen.History();
}

TEST(RenderedAnswer, TheScreenEndsAsTheWholeAnswerPrintedOnce) {
  const std::string answer = testing::Answer(6 * 1024);
  for (const auto& [width, height] : {std::pair{100, 40}, std::pair{60, 6}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    EXPECT_EQ(Stream(answer, answer.size(), width, height), Printed(FullRendering(answer, width), width, height));
  }
}

TEST(RenderedAnswer, InterruptedKeepsWhatArrivedRendered) {
  const std::string answer = testing::Answer(6 * 1024);
  const std::size_t stop = 2500;  // inside a section
  EXPECT_EQ(Stream(answer, stop, 80, 12), Printed(FullRendering(answer.substr(0, stop), 80), 80, 12));
}

TEST(RenderedAnswer, FinalBlocksReachTheScrollBackWhileTheAnswerStreams) {
  const std::string answer = testing::Answer(6 * 1024);
  Capture capture;
  auto out = RenderedAnswer::New(capture.File(), 80, 10);
  ASSERT_TRUE(out.has_value());
  VtScreen screen(80, 10);
  out->Write(answer.substr(0, 3000));
  out->Flush();
  screen.Write(Cooked(capture.Take()));
  ASSERT_FALSE(screen.Scrollback().empty());
  EXPECT_NE(screen.Scrollback().front().find("# Fixing the upload path"), std::string::npos);
  // The open block is redrawn, not appended: the next piece leaves no copy.
  out->Write(answer.substr(3000, 1));
  out->Flush();
  screen.Write(Cooked(capture.Take()));
  int headings = 0;
  for (const auto& line : screen.History()) headings += line.find("## Step 1:") != std::string::npos;
  EXPECT_EQ(headings, 1);
}

// Pieces that arrived together are drawn together when the network block
// is drained, at once: nothing waits for a timer, and a flush with nothing
// new writes nothing.
TEST(RenderedAnswer, PiecesAreDrawnWhenTheirNetworkBlockIsDrained) {
  Capture capture;
  auto out = RenderedAnswer::New(capture.File(), 80, 24);
  ASSERT_TRUE(out.has_value());
  out->Write("Hello ");
  out->Write("there");
  EXPECT_EQ(capture.Take(), "");
  out->Flush();
  EXPECT_NE(capture.Take().find("Hello there"), std::string::npos);
  out->Flush();
  EXPECT_EQ(capture.Take(), "");
  out->Write(", and more");
  out->Flush();
  EXPECT_NE(capture.Take().find("Hello there, and more"), std::string::npos);
}

TEST(RenderedAnswer, AnEmptyAnswerIsOneLineBreak) {
  Capture capture;
  auto out = RenderedAnswer::New(capture.File(), 80, 24);
  ASSERT_TRUE(out.has_value());
  out->End();
  EXPECT_EQ(capture.Take(), "\x1b[?2026h\x1b[?2026l\n");
}

}  // namespace
}  // namespace dovrel::cli
