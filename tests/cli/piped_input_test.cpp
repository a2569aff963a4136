// Piped standard input: read to its end when it is a pipe or a file, never
// waited for past the grace period, refused when it cannot be sent; and the
// user message it becomes.
#include "cli/piped_input.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "cli/oneshot.hpp"
#include "prompt/attachment.hpp"
#include "support/file_text.hpp"

namespace dovrel::cli {
namespace {

using namespace std::chrono_literals;

/// Standard input replaced by `fd` for the life of the object.
class StdinFrom {
 public:
  // Takes over `fd`: it is closed once descriptor 0 refers to the same input. A caller that still
  // needs its descriptor has to pass a duplicate, and `fd` must not be 0 itself.
  explicit StdinFrom(int fd) : saved_(::dup(0)) {
    ::dup2(fd, 0);
    ::close(fd);
  }
  // Works even when descriptor 0 was closed in the meantime, as ReadPipe does, because dup2 only
  // needs the saved one to be open.
  ~StdinFrom() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }

 private:
  int saved_;
};

// `input` has three outcomes: an error when the read was refused or cancelled, nullopt when there
// is nothing to use, and otherwise the text.
struct Outcome {
  Result<std::optional<std::string>> input;
  std::string notice;
};

// Reads whatever is on descriptor 0 at the time of the call, so a StdinFrom has to be in place
// first. The notice goes to a temporary file and can be compared as text.
Outcome ReadWith(std::chrono::milliseconds grace) {
  std::FILE* notice = std::tmpfile();
  Outcome out{ReadPipedInput(Context::Background(), grace, notice), ""};
  out.notice = dovrel::testing::WrittenTo(notice);
  std::fclose(notice);
  return out;
}

/// A pipe on standard input with `text` written and the writing end closed.
Outcome ReadPipe(const std::string& text, std::chrono::milliseconds grace = 5s) {
  ::signal(SIGPIPE, SIG_IGN);  // the writer learns of a refusal from EPIPE
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // Writing needs its own thread: a pipe holds a limited amount, so a large text would block the
  // writer before the reading had begun.
  std::thread writer([fd = fds[1], text] {
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      if (n <= 0) break;  // the reader refused and closed its end
      // A write may take only part of the text, so the loop goes on from where it stopped.
      at += static_cast<size_t>(n);
    }
    ::close(fd);
  });
  // This closes fds[0], which leaves descriptor 0 as the only reading end in use here. Closing 0
  // below is then enough to make a blocked write fail, and the join can return.
  StdinFrom in(fds[0]);
  Outcome out = ReadWith(grace);
  ::close(0);  // the writer of an over-long input stops on a closed pipe
  writer.join();
  return out;
}

// The limit is inclusive, and text is passed on unchanged with its final line break. Input of
// nothing but white space counts as no input, without an error or a notice.
TEST(PipedInputTest, PipeTextIsReadToTheEnd) {
  const std::string big(prompt::kMaxAttachmentBytes, 'x');
  struct {
    const char* name;
    std::string text;
    std::optional<std::string> want;
  } cases[] = {
      {"a line", "what is 2+2\n", "what is 2+2\n"},
      {"exactly the limit", big, big},
      {"empty is no input", "", std::nullopt},
      {"blanks are no input", " \n\t\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ReadPipe(c.text);
    ASSERT_TRUE(got.input.has_value()) << got.input.error().Message();
    EXPECT_EQ(*got.input, c.want);
    EXPECT_EQ(got.notice, "");
  }
}

// The byte E9 opens a three-byte UTF-8 sequence, but a line break follows it. NUL is valid UTF-8
// and is refused all the same; its row gives the length 3 because a plain literal would end at the
// NUL.
TEST(PipedInputTest, InputThatCannotBeSentIsRefused) {
  struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"one byte over the limit", std::string(prompt::kMaxAttachmentBytes + 1, 'x'),
       "standard input: larger than 200 KB"},
      {"far over the limit", std::string(4 * prompt::kMaxAttachmentBytes, 'x'), "standard input: larger than 200 KB"},
      {"latin-1", "caf\xE9\n", "standard input: binary, not UTF-8 text"},
      {"NUL bytes", std::string("a\0b", 3), "standard input: binary, not UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ReadPipe(c.text);
    ASSERT_FALSE(got.input.has_value());
    EXPECT_EQ(got.input.error().Message(), c.message);
  }
}

// Since the writing end is open, the reader sees neither data nor an end of input, and only the
// grace period can stop the wait. That is no failure: the result is nullopt, with a notice that
// gives 200 ms as 0.2 s.
TEST(PipedInputTest, ASilentOpenPipeIsLeftAfterTheGracePeriod) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);  // the writing end stays open and silent
  StdinFrom in(fds[0]);
  const auto start = std::chrono::steady_clock::now();
  auto got = ReadWith(200ms);
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(fds[1]);
  ASSERT_TRUE(got.input.has_value());
  EXPECT_EQ(*got.input, std::nullopt);
  EXPECT_GE(took, 200ms);
  EXPECT_NE(got.notice.find("standard input sent nothing within 0.2 s; going on without it"), std::string::npos)
      << got.notice;
}

TEST(PipedInputTest, AnInterruptEndsTheWait) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  StdinFrom in(fds[0]);
  CancelScope scope(Context::Background());
  // Cancelled before the read starts, with a long grace period, so the result has to be the
  // cancellation and not the nullopt of a wait that ran out.
  scope.Cancel();
  auto got = ReadPipedInput(scope.Context(), 60s, stderr);
  ::close(fds[1]);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(IsCanceled(got.error()));
}

TEST(PipedInputTest, FilesAreReadAndDevicesNever) {
  std::FILE* file = std::tmpfile();
  std::fputs("from a file\n", file);
  // Writes out the buffered text and moves back to the start. The duplicate below shares this file
  // position, so without it the read would begin at the end.
  std::rewind(file);
  {
    // A duplicate, because StdinFrom closes what it is given while `file` still owns its
    // descriptor until fclose. The inner block puts the old standard input back before the next
    // replacement.
    StdinFrom in(::dup(::fileno(file)));
    auto got = ReadWith(5s);
    ASSERT_TRUE(got.input.has_value());
    EXPECT_EQ(*got.input, "from a file\n");
  }
  std::fclose(file);
  StdinFrom in(::open("/dev/null", O_RDONLY));
  auto got = ReadWith(5s);
  ASSERT_TRUE(got.input.has_value());
  EXPECT_EQ(*got.input, std::nullopt);
  // Unlike the silent pipe, a device is passed over without a notice.
  EXPECT_EQ(got.notice, "");
}

// Input beside a task is attached like a file named stdin, while input alone becomes the task and
// loses its trailing line breaks. The fence is one backtick longer than a fence inside the
// content, so three inside give four outside. The language comes from the file's extension, "b.py"
// giving "py". Content keeps its own last line break and gets another before the closing fence,
// hence the empty line after "diff".
TEST(OneShotMessageTest, TaskThenStdinThenFilesInOrder) {
  const std::vector<std::pair<std::string, std::string>> files = {{"b.py", "x = 1\n"}, {"a.md", "# A"}};
  struct {
    const char* name;
    std::string task;
    std::optional<std::string> input;
    std::vector<std::pair<std::string, std::string>> files;
    std::string want;
  } cases[] = {
      {"task alone", "fix @src/a.c", std::nullopt, {}, "fix @src/a.c"},
      {"task and input", "review", "diff\n", {}, "review\n\n--- file: stdin ---\n```\ndiff\n\n```"},
      {"input with a fence inside",
       "review",
       "```\nx\n```",
       {},
       "review\n\n--- file: stdin ---\n````\n```\nx\n```\n````"},
      {"input alone is the task", "", "what is 2+2\n\n", {}, "what is 2+2"},
      {"task, input and files", "t", "in", files,
       "t\n\n--- file: stdin ---\n```\nin\n```\n\n--- file: b.py ---\n```py\nx = 1\n\n```"
       "\n\n--- file: a.md ---\n```md\n# A\n```"},
      {"input alone with a file",
       "",
       "question\n",
       {{"a.md", "# A"}},
       "question\n\n--- file: a.md ---\n```md\n# A\n```"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OneShotMessage(c.task, c.input, c.files), c.want);
  }
}

}  // namespace
}  // namespace dovrel::cli
