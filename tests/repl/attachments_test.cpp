// Attachments: the project file walk, the "@path" expansion with its block
// form and limits, and the word rule the palette shares.
#include "repl/attachments.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "prompt/attachment.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

namespace fs = std::filesystem;

// The files are real: the walk and the expansion read the project folder.
class AttachmentsTest : public HomeScreenTest {
 protected:
  std::string File(const std::string& rel, const std::string& content = "x") {
    write(cwd() + "/" + rel, content);
    return rel;
  }
};

TEST_F(AttachmentsTest, WalkIsDepthFirstInNameOrderAndSkipsToolFolders) {
  for (const char* f : {"b.txt", "a/z.txt", "a/b/c.txt", "A.txt", "node_modules/x.js", "src/.git/config",
                        "src/build/out.o", "src/main.cpp", ".venv/lib.py", ".github/ci.yml", "Build/kept.txt"}) {
    File(f);
  }
  EXPECT_EQ(WalkProject(cwd()), (std::vector<std::string>{".github/ci.yml", "A.txt", "Build/kept.txt", "a/b/c.txt", "a/z.txt",
                                                          "b.txt", "src/main.cpp"}));
}

TEST_F(AttachmentsTest, WalkOrderIsByteOrder) {
  for (const char* f : {"b", ".hidden", "_u", "Z", "a/x"}) File(f);
  EXPECT_EQ(WalkProject(cwd()), (std::vector<std::string>{".hidden", "Z", "_u", "a/x", "b"}));
}

TEST_F(AttachmentsTest, AProjectFolderNamedLikeASkippedOneIsWalked) {
  const std::string root = cwd() + "/build";
  write(root + "/main.c", "x");
  write(root + "/build/out.o", "x");
  EXPECT_EQ(WalkProject(root), std::vector<std::string>{"main.c"});
}

TEST_F(AttachmentsTest, WalkStopsSixLevelsDown) {
  File("1/2/3/4/5/five.txt");
  File("1/2/3/4/5/6/six.txt");
  File("1/2/3/4/four.txt");
  EXPECT_EQ(WalkProject(cwd()), (std::vector<std::string>{"1/2/3/4/5/five.txt", "1/2/3/4/four.txt"}));
}

TEST_F(AttachmentsTest, WalkKeepsTheFirst3000Files) {
  for (int d = 0; d < 4; ++d) {
    fs::create_directories(cwd() + fmt::format("/d{}", d));
    for (int i = 0; i < 800; ++i) std::ofstream(cwd() + fmt::format("/d{}/f{:03}", d, i));
  }
  const auto files = WalkProject(cwd());
  ASSERT_EQ(files.size(), 3000u);
  EXPECT_EQ(files.front(), "d0/f000");
  EXPECT_EQ(files.back(), "d3/f599");
}

TEST_F(AttachmentsTest, LinksAreListedNotFollowed) {
  File("real/inner.txt");
  fs::create_directory_symlink(cwd() + "/real", cwd() + "/link");
  fs::create_directory_symlink(cwd(), cwd() + "/real/loop");
  EXPECT_EQ(WalkProject(cwd()), (std::vector<std::string>{"link", "real/inner.txt", "real/loop"}));
}

TEST_F(AttachmentsTest, ProjectFilesAreListedOnceUntilDropped) {
  std::vector<std::string>& files = fake_.state().files;
  files = {"one"};
  d_->Type("@");
  EXPECT_FALSE(m_->palette.files.has_value()) << "listed off the update loop";
  EXPECT_EQ(d_->RunPending(), 1);
  EXPECT_EQ(m_->palette.files, std::vector<std::string>{"one"});
  files = {"one", "two"};
  d_->Type("o");
  EXPECT_EQ(d_->PendingCount(), 0u);
  EXPECT_EQ(m_->palette.files, std::vector<std::string>{"one"});
  m_->palette.files.reset();
  d_->Type("n");
  d_->RunPending();
  EXPECT_EQ(m_->palette.files, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(fake_.state().listings, (std::vector<std::string>{cwd(), cwd()})) << "the project folder, twice";
}

TEST_F(AttachmentsTest, LastWord) {
  struct {
    std::string_view text, word;
  } cases[] = {{"", ""},           {"word", "word"},       {"two words", "words"},       {"trailing ", ""},
               {"line\n@x", "@x"}, {"tab\t@x", "tab\t@x"}, {"a b\nc d", "d"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LastWord(c.text), c.word);
  }
}

TEST_F(AttachmentsTest, ExpandsWordsInOrderOnce) {
  File("src/app.txt", "app\n");
  File("a.txt", "A");
  File("docs/notes.md", "# N");
  const std::string text = "see @src/app.txt, @a.txt and @a.txt; also @./a.txt) and (@docs/notes.md me@host @ @!";
  const Expansion ex = ExpandFiles(text, m_->opt.Cwd);
  EXPECT_EQ(ex.files, (std::vector<std::string>{"src/app.txt", "a.txt", "./a.txt"}));
  EXPECT_EQ(ex.prompt, text + "\n\n--- file: src/app.txt ---\n```txt\napp\n\n```" +
                           "\n\n--- file: a.txt ---\n```txt\nA\n```" + "\n\n--- file: ./a.txt ---\n```txt\nA\n```");
}

TEST_F(AttachmentsTest, SizeLimitAndWhatIsPassedOver) {
  File("exact.bin", std::string(prompt::kMaxAttachmentBytes, 'e'));
  File("over.bin", std::string(prompt::kMaxAttachmentBytes + 1, 'o'));
  File("folder/inner.txt");
  ASSERT_EQ(::mkfifo((cwd() + "/pipe").c_str(), 0600), 0);
  const Expansion ex = ExpandFiles("@exact.bin @over.bin @folder @missing.txt @pipe", m_->opt.Cwd);
  EXPECT_EQ(ex.files, std::vector<std::string>{"exact.bin"});
  EXPECT_EQ(ex.prompt.size(), std::string("@exact.bin @over.bin @folder @missing.txt @pipe").size() +
                                  prompt::AttachmentBlock("exact.bin", std::string(prompt::kMaxAttachmentBytes, 'e')).size());
  EXPECT_EQ(ex.refused, (std::vector<std::string>{"over.bin (larger than 200 KB)", "folder (is a folder)",
                                                  "missing.txt (no such file)", "pipe (not a regular file)"}));
}

TEST_F(AttachmentsTest, EveryFileLeftOutIsNamedOnceWithItsReason) {
  File("latin1.txt", "caf\xe9");
  File("secret.txt", "hidden");
  fs::permissions(cwd() + "/secret.txt", fs::perms::none);
  fs::create_symlink(cwd() + "/gone.txt", cwd() + "/dangling");
  File("ok.txt", "fine");
  const Expansion ex = ExpandFiles("@latin1.txt @dangling @ok.txt @dangling @secret.txt @bad\x1b[2J", m_->opt.Cwd);
  std::vector<std::string> refused = {"latin1.txt (binary, not UTF-8 text)", "dangling (no such file)"};
  // Root reads a file whatever its mode.
  if (::geteuid() != 0) refused.emplace_back("secret.txt (cannot be read)");
  refused.emplace_back("bad␛[2J (no such file)");  // the escape never reaches the screen
  EXPECT_EQ(ex.refused, refused);
  std::vector<std::string> files = {"ok.txt"};
  if (::geteuid() == 0) files.emplace_back("secret.txt");
  EXPECT_EQ(ex.files, files);
}

TEST_F(AttachmentsTest, PipesAndDevicesAreNotOffered) {
  File("a.txt");
  ASSERT_EQ(::mkfifo((cwd() + "/pipe").c_str(), 0600), 0);
  fs::create_symlink(cwd() + "/pipe", cwd() + "/to-pipe");
  fs::create_symlink("/dev/null", cwd() + "/to-device");
  fs::create_symlink(cwd() + "/a.txt", cwd() + "/to-file");
  EXPECT_EQ(WalkProject(cwd()), (std::vector<std::string>{"a.txt", "to-file"}));
}

TEST_F(AttachmentsTest, PathsStayBelowTheProjectFolderUnlessTheyStepOut) {
  File("etc/hostname", "inside");
  write(cwd() + "/../outside.txt", "outside");
  const Expansion ex = ExpandFiles("@/etc/hostname @../outside.txt", m_->opt.Cwd);
  EXPECT_EQ(ex.files, (std::vector<std::string>{"/etc/hostname", "../outside.txt"}));
  EXPECT_NE(ex.prompt.find("```\ninside\n```"), std::string::npos);
  EXPECT_NE(ex.prompt.find("```txt\noutside\n```"), std::string::npos);
}

TEST_F(AttachmentsTest, TheEchoNamesTheFilesLeftOut) {
  File("docs/notes.md", "- one");
  File("big.log", std::string(prompt::kMaxAttachmentBytes + 1, 'x'));
  fake_.Answer({"ok"});
  Submit("read @big.log and @docs/notes.md now");
  RunTurn();
  ASSERT_GE(d_->Printed().size(), 1u);
  EXPECT_EQ(d_->Printed()[0],
            "\n❯ read @big.log and @docs/notes.md now\n  📎 docs/notes.md\n  not attached: big.log (larger than 200 KB)");
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].at(1).Content.find("big.log ---"), std::string::npos);
}

TEST_F(AttachmentsTest, SubmittedRequestCarriesTheBlocksAndEchoesTheFiles) {
  File("docs/notes.md", "- one\n- two");
  fake_.Answer({"ok"});
  Submit("explain @docs/notes.md, please");
  RunTurn();
  ASSERT_GE(d_->Printed().size(), 1u);
  EXPECT_EQ(d_->Printed()[0], "\n❯ explain @docs/notes.md, please\n  📎 docs/notes.md");
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].size(), 2u);  // the system prompt, then the request
  EXPECT_EQ(requests[0][1].Content,
            "explain @docs/notes.md, please\n\n--- file: docs/notes.md ---\n```md\n- one\n- two\n```");
}

}  // namespace
}  // namespace dovrel::repl::testing
