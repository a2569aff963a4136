// Attachments: the project file walk, the "@path" expansion with its block
// form and limits, and the word rule the palette shares.
#include "repl/attachments.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/files.hpp"
#include "prompt/attachment.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

namespace fs = std::filesystem;

// The files are real: the walk and the expansion read the project folder.
class AttachmentsTest : public HomeScreenTest {
 protected:
  std::string File(const std::string& rel, const std::string& content = "x") {
    Write(Cwd() + "/" + rel, content);
    return rel;
  }
  // A project with files at the top and in sub-folders, a link out of it, a
  // skipped folder and one too deep to enter, under `root`.
  static void SmallProject(const std::string& root, const std::string& outside) {
    // The file six.txt lies in the sixth folder down, which the walk does not enter, and x.js lies
    // in a skipped folder. Changes beside either must leave a walk ahead current.
    for (const char* f :
         {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt", "sub/deeper/e.txt", "node_modules/x.js", "1/2/3/4/5/6/six.txt"}) {
      Write(root + "/" + f, "x");
    }
    // The target sits outside `root`, so changing it alters no folder that the walk read. Only a
    // look at what the link leads to can notice.
    Write(outside + "/target.txt", "x");
    fs::create_symlink(outside + "/target.txt", root + "/link");
  }
};

TEST_F(AttachmentsTest, WalkIsDepthFirstInNameOrderAndSkipsToolFolders) {
  // Names are skipped at any depth but must match whole and in case: src/.git and src/build go,
  // while .github and Build stay. A folder's files appear where its name sorts among its siblings,
  // so a/b/c.txt comes before a/z.txt.
  for (const char* f : {"b.txt", "a/z.txt", "a/b/c.txt", "A.txt", "node_modules/x.js", "src/.git/config",
                        "src/build/out.o", "src/main.cpp", ".venv/lib.py", ".github/ci.yml", "Build/kept.txt"}) {
    File(f);
  }
  EXPECT_EQ(WalkProject(Cwd()), (std::vector<std::string>{".github/ci.yml", "A.txt", "Build/kept.txt", "a/b/c.txt",
                                                          "a/z.txt", "b.txt", "src/main.cpp"}));
}

TEST_F(AttachmentsTest, WalkOrderIsByteOrder) {
  // The first bytes are 0x2E for the dot, 0x5A for Z, 0x5F for the underscore, then a and b. A
  // locale or case-blind sort would order these names differently.
  for (const char* f : {"b", ".hidden", "_u", "Z", "a/x"}) File(f);
  EXPECT_EQ(WalkProject(Cwd()), (std::vector<std::string>{".hidden", "Z", "_u", "a/x", "b"}));
}

TEST_F(AttachmentsTest, AProjectFolderNamedLikeASkippedOneIsWalked) {
  // The skip list applies to folders met during the walk, not to the root itself, so only the
  // inner build is left out.
  const std::string root = Cwd() + "/build";
  Write(root + "/main.c", "x");
  Write(root + "/build/out.o", "x");
  EXPECT_EQ(WalkProject(root), std::vector<std::string>{"main.c"});
}

TEST_F(AttachmentsTest, WalkStopsSixLevelsDown) {
  // Five folders below the top are read and the sixth is not. Since "5" sorts before "four.txt",
  // the deeper five.txt is listed first.
  File("1/2/3/4/5/five.txt");
  File("1/2/3/4/5/6/six.txt");
  File("1/2/3/4/four.txt");
  EXPECT_EQ(WalkProject(Cwd()), (std::vector<std::string>{"1/2/3/4/5/five.txt", "1/2/3/4/four.txt"}));
}

TEST_F(AttachmentsTest, WalkKeepsTheFirst3000Files) {
  // Four folders of 800 make 3200 files. d0 to d2 supply 2400, which leaves 600 for d3, so the
  // last one kept is f599.
  for (int d = 0; d < 4; ++d) {
    fs::create_directories(Cwd() + fmt::format("/d{}", d));
    for (int i = 0; i < 800; ++i) std::ofstream(Cwd() + fmt::format("/d{}/f{:03}", d, i));
  }
  const auto files = WalkProject(Cwd());
  ASSERT_EQ(files.size(), 3000u);
  EXPECT_EQ(files.front(), "d0/f000");
  EXPECT_EQ(files.back(), "d3/f599");
}

// One flat folder holding more than the list can: what is listed is still
// the first files in name order, whatever order the folder gives them in,
// also when the first names are folders that add nothing.
TEST_F(AttachmentsTest, AFlatFolderPastTheCapListsTheFirstNames) {
  std::vector<std::string> names;
  // 7919 and 3600 share no factor, so the remainders visit each number from 0 to 3599 once: f0000,
  // f0719, f1438 and so on.
  for (int i = 0; i < 3600; ++i) names.push_back(fmt::format("f{:04}", (i * 7919) % 3600));  // created out of order
  for (const std::string& name : names) std::ofstream(Cwd() + "/" + name);
  // These empty folders sort before every f name. Counting them towards the cap would push real
  // files off the end of the list.
  for (int i = 0; i < 10; ++i) fs::create_directories(Cwd() + fmt::format("/e{}", i));
  File("build/skipped.o");
  fs::create_directories(Cwd() + "/f1000x/inner");
  std::ofstream(Cwd() + "/f1000x/inner/deep.txt");
  std::sort(names.begin(), names.end());
  // f1000x sorts after f1000, its prefix, and before f1001, so its file belongs between them. The
  // list is then 1001 + 1 + 1998 = 3000 entries, ending at f2998.
  std::vector<std::string> want(names.begin(), names.begin() + 1001);  // f0000 … f1000
  want.push_back("f1000x/inner/deep.txt");
  want.insert(want.end(), names.begin() + 1001, names.begin() + 2999);
  EXPECT_EQ(WalkProject(Cwd()), want);
}

TEST_F(AttachmentsTest, LinksAreListedNotFollowed) {
  File("real/inner.txt");
  fs::create_directory_symlink(Cwd() + "/real", Cwd() + "/link");
  // This link points back at the project folder. Following it would list the same files again
  // under real/loop, so the link itself is the entry.
  fs::create_directory_symlink(Cwd(), Cwd() + "/real/loop");
  EXPECT_EQ(WalkProject(Cwd()), (std::vector<std::string>{"link", "real/inner.txt", "real/loop"}));
}

// A walk done ahead is taken on the first "@" only while a walk then would
// list the same: every change to the names of a folder it read, or to what
// a link leads to, makes it stale; changes it did not read do not. A walk
// that met a folder changed just before is never taken.
TEST_F(AttachmentsTest, AWalkAheadHoldsUntilAFolderItReadChanges) {
  using Change = void (*)(const std::string& root, const std::string& outside);
  struct Case {
    const char* name;
    Change change;
    // What StillCurrent must answer after the change.
    bool current;
    bool lists_differently;  // what a walk now lists is not the walk ahead's
  };
  const Case cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, true, false},
      {"a file's content", [](const std::string& r, const std::string&) { Write(r + "/a.txt", "y"); }, true, false},
      {"a file in a skipped folder",
       [](const std::string& r, const std::string&) { Write(r + "/node_modules/y.js", "x"); }, true, false},
      {"a file in a folder too deep to enter",
       [](const std::string& r, const std::string&) { Write(r + "/1/2/3/4/5/6/seven.txt", "x"); }, true, false},
      {"a file created at the top", [](const std::string& r, const std::string&) { Write(r + "/aa.txt", "x"); }, false,
       true},
      {"a file deleted at the top", [](const std::string& r, const std::string&) { fs::remove(r + "/b.txt"); }, false,
       true},
      {"a file renamed at the top",
       [](const std::string& r, const std::string&) { fs::rename(r + "/a.txt", r + "/z.txt"); }, false, true},
      {"a file created in a sub-folder",
       [](const std::string& r, const std::string&) { Write(r + "/sub/deeper/f.txt", "x"); }, false, true},
      {"a file deleted in a sub-folder", [](const std::string& r, const std::string&) { fs::remove(r + "/sub/c.txt"); },
       false, true},
      {"a file renamed in a sub-folder",
       [](const std::string& r, const std::string&) { fs::rename(r + "/sub/d.txt", r + "/sub/dd.txt"); }, false, true},
      {"a sub-folder's permissions",
       [](const std::string& r, const std::string&) { fs::permissions(r + "/sub/deeper", fs::perms::none); }, false,
       false},
      {"the link's target became a pipe",
       [](const std::string&, const std::string& o) {
         // No folder in the project changes here, yet the link drops out of the list because pipes
         // are not offered. The ASSERT leaves only this lambda, not the test.
         fs::remove(o + "/target.txt");
         ASSERT_EQ(::mkfifo((o + "/target.txt").c_str(), 0600), 0);
       },
       false, true},
  };
  // Each case gets its own project and outside folder, so one change cannot make another case's
  // walk stale.
  const auto root = [&](std::size_t i) { return Cwd() + fmt::format("/p{}", i); };
  const auto outside = [&](std::size_t i) { return Home() + fmt::format("/outside{}", i); };
  // All projects are created before the single sleep below, so one wait lets every folder's time
  // stamp age past kStampFresh.
  for (std::size_t i = 0; i < std::size(cases); ++i) SmallProject(root(i), outside(i));
  Write(Cwd() + "/settled/sub/a.txt", "x");
  // A walk of folders changed a moment ago cannot tell a later change.
  std::this_thread::sleep_for(platform::kStampFresh + std::chrono::milliseconds(100));

  // ... so a walk that meets one is not used, also when only a sub-folder is.
  Write(Cwd() + "/settled/sub/b.txt", "x");
  // /fresh is new throughout, while /settled has an old top folder and only a sub-folder that
  // changed just now. Either is enough to leave the walk unsettled, with no files and never
  // current.
  SmallProject(Cwd() + "/fresh", Home() + "/outside");
  for (const char* project : {"/fresh", "/settled"}) {
    SCOPED_TRACE(project);
    const WalkAhead walk = WalkProjectAhead(Cwd() + project);
    EXPECT_FALSE(walk.settled);
    EXPECT_TRUE(walk.files.empty());
    EXPECT_FALSE(StillCurrent(walk));
  }

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const WalkAhead walk = WalkProjectAhead(root(i));
    ASSERT_TRUE(walk.settled);
    ASSERT_EQ(walk.files, WalkProject(root(i)));
    // The skipped node_modules and the folder 1/2/3/4/5/6 are not counted, which is why changes
    // inside them go unnoticed.
    EXPECT_EQ(walk.folders.size(), 8u) << "the top, sub, sub/deeper and 1 to 1/2/3/4/5: the folders read";
    cases[i].change(root(i), outside(i));
    EXPECT_EQ(StillCurrent(walk), cases[i].current);
    // The permissions case has both flags false and is left out here: what a walk lists then
    // depends on the user, since root reads a folder whatever its mode.
    if (cases[i].current || cases[i].lists_differently) {
      EXPECT_EQ(WalkProject(root(i)) != walk.files, cases[i].lists_differently);
    }
    fs::permissions(root(i) + "/sub/deeper", fs::perms::owner_all);  // for the clean-up
  }
}

TEST_F(AttachmentsTest, ProjectFilesAreListedOnceUntilDropped) {
  // A reference into the fake's shared state, so assigning to it later changes what the next
  // listing returns.
  std::vector<std::string>& files = fake_.SharedState().files;
  files = {"one"};
  d_->Type("@");
  EXPECT_FALSE(m_->palette.files.has_value()) << "listed off the update loop";
  // Typing "@" only queues the listing; the palette has its files once this one pending task has
  // run.
  EXPECT_EQ(d_->RunPending(), 1);
  EXPECT_EQ(m_->palette.files, std::vector<std::string>{"one"});
  files = {"one", "two"};
  d_->Type("o");
  // The list is already held, so another letter queues nothing and the fake's new file stays
  // unseen.
  EXPECT_EQ(d_->PendingCount(), 0u);
  EXPECT_EQ(m_->palette.files, std::vector<std::string>{"one"});
  // Dropping the list is what makes the next key in the "@" word ask for it again.
  m_->palette.files.reset();
  d_->Type("n");
  d_->RunPending();
  EXPECT_EQ(m_->palette.files, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(fake_.SharedState().listings, (std::vector<std::string>{Cwd(), Cwd()})) << "the project folder, twice";
}

TEST_F(AttachmentsTest, LastWord) {
  // Spaces and line breaks end a word, a tab does not. Text that ends in a space has an empty last
  // word.
  struct {
    std::string_view text, word;
  } cases[] = {{"", ""},           {"word", "word"},       {"two words", "words"}, {"trailing ", ""},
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
  // Trailing punctuation is cut from a word, so "@a.txt;" repeats a.txt and adds nothing.
  // "./a.txt" counts as a different name although it is the same file. "(@docs/notes.md" and
  // "me@host" do not begin with "@", and "@" and "@!" add no file.
  const std::string text = "see @src/app.txt, @a.txt and @a.txt; also @./a.txt) and (@docs/notes.md me@host @ @!";
  const Expansion ex = ExpandFiles(text, m_->opt.cwd);
  EXPECT_EQ(ex.files, (std::vector<std::string>{"src/app.txt", "a.txt", "./a.txt"}));
  // The content goes in unchanged, followed by a line break and the closing fence. The final line
  // break of app.txt therefore shows up as an empty line before its fence.
  EXPECT_EQ(ex.prompt, text + "\n\n--- file: src/app.txt ---\n```txt\napp\n\n```" +
                           "\n\n--- file: a.txt ---\n```txt\nA\n```" + "\n\n--- file: ./a.txt ---\n```txt\nA\n```");
}

TEST_F(AttachmentsTest, SizeLimitAndWhatIsPassedOver) {
  // The limit is inclusive: exactly kMaxAttachmentBytes is attached, and one byte more is refused.
  File("exact.bin", std::string(prompt::kMaxAttachmentBytes, 'e'));
  File("over.bin", std::string(prompt::kMaxAttachmentBytes + 1, 'o'));
  File("folder/inner.txt");
  // Opening a pipe for reading normally blocks until a writer appears, so a plain open of this one
  // would hang the test.
  ASSERT_EQ(::mkfifo((Cwd() + "/pipe").c_str(), 0600), 0);
  const Expansion ex = ExpandFiles("@exact.bin @over.bin @folder @missing.txt @pipe", m_->opt.cwd);
  EXPECT_EQ(ex.files, std::vector<std::string>{"exact.bin"});
  // The prompt is the typed text plus one block, so the four refused names add nothing to it.
  EXPECT_EQ(ex.prompt.size(),
            std::string("@exact.bin @over.bin @folder @missing.txt @pipe").size() +
                prompt::AttachmentBlock("exact.bin", std::string(prompt::kMaxAttachmentBytes, 'e')).size());
  EXPECT_EQ(ex.refused, (std::vector<std::string>{"over.bin (larger than 200 KB)", "folder (is a folder)",
                                                  "missing.txt (no such file)", "pipe (not a regular file)"}));
}

TEST_F(AttachmentsTest, EveryFileLeftOutIsNamedOnceWithItsReason) {
  // 0xE9 opens a three-byte sequence in UTF-8, and nothing follows it, so the file is not valid
  // text.
  File("latin1.txt", "caf\xe9");
  File("secret.txt", "hidden");
  fs::permissions(Cwd() + "/secret.txt", fs::perms::none);
  fs::create_symlink(Cwd() + "/gone.txt", Cwd() + "/dangling");
  File("ok.txt", "fine");
  // "@dangling" appears twice but is refused once, and the refusals keep the order of the words.
  const Expansion ex = ExpandFiles("@latin1.txt @dangling @ok.txt @dangling @secret.txt @bad\x1b[2J", m_->opt.cwd);
  std::vector<std::string> refused = {"latin1.txt (binary, not UTF-8 text)", "dangling (no such file)"};
  // Root reads a file whatever its mode.
  if (::geteuid() != 0) refused.emplace_back("secret.txt (cannot be read)");
  refused.emplace_back("bad␛[2J (no such file)");  // the escape never reaches the screen
  EXPECT_EQ(ex.refused, refused);
  std::vector<std::string> files = {"ok.txt"};
  if (::geteuid() == 0) files.emplace_back("secret.txt");
  EXPECT_EQ(ex.files, files);
}

TEST_F(AttachmentsTest, AnAbsolutePathOutsideTheProjectSaysSo) {
  File("etc/app.conf", "mine");
  // The reported name keeps its leading slash although the file is read below the project folder.
  // The refusal reason does not depend on whether the path exists elsewhere: /no/such gets the
  // same one as /etc/hosts.
  const Expansion ex = ExpandFiles("@/etc/hosts @/etc/app.conf @/no/such", m_->opt.cwd);
  // A rooted path is read below the project folder; when nothing is there,
  // the file the user meant lies outside it.
  EXPECT_EQ(ex.files, std::vector<std::string>{"/etc/app.conf"});
  EXPECT_EQ(ex.refused, (std::vector<std::string>{"/etc/hosts (outside the project folder)",
                                                  "/no/such (outside the project folder)"}));
}

TEST_F(AttachmentsTest, PipesAndDevicesAreNotOffered) {
  File("a.txt");
  ASSERT_EQ(::mkfifo((Cwd() + "/pipe").c_str(), 0600), 0);
  // A link is judged by what it leads to: those to the pipe and the device are left out, the one
  // to a regular file is listed.
  fs::create_symlink(Cwd() + "/pipe", Cwd() + "/to-pipe");
  fs::create_symlink("/dev/null", Cwd() + "/to-device");
  fs::create_symlink(Cwd() + "/a.txt", Cwd() + "/to-file");
  EXPECT_EQ(WalkProject(Cwd()), (std::vector<std::string>{"a.txt", "to-file"}));
}

TEST_F(AttachmentsTest, PathsStayBelowTheProjectFolderUnlessTheyStepOut) {
  // Many systems have a real /etc/hostname. Finding "inside" in the prompt shows that the
  // project's own file was read instead.
  File("etc/hostname", "inside");
  Write(Cwd() + "/../outside.txt", "outside");
  const Expansion ex = ExpandFiles("@/etc/hostname @../outside.txt", m_->opt.cwd);
  EXPECT_EQ(ex.files, (std::vector<std::string>{"/etc/hostname", "../outside.txt"}));
  // The fence label comes from the file's extension; hostname has none, so its fence is bare.
  EXPECT_NE(ex.prompt.find("```\ninside\n```"), std::string::npos);
  EXPECT_NE(ex.prompt.find("```txt\noutside\n```"), std::string::npos);
}

TEST_F(AttachmentsTest, TheEchoNamesTheFilesLeftOut) {
  File("docs/notes.md", "- one");
  File("big.log", std::string(prompt::kMaxAttachmentBytes + 1, 'x'));
  fake_.Answer({"ok"});
  // Submit also runs the pending read of the named files, so the request is complete before
  // RunTurn delivers the answer.
  Submit("read @big.log and @docs/notes.md now");
  RunTurn();
  ASSERT_GE(d_->Printed().size(), 1u);
  EXPECT_EQ(
      d_->Printed()[0],
      "\n❯ read @big.log and @docs/notes.md now\n  📎 docs/notes.md\n  not attached: big.log (larger than 200 KB)");
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The typed text still holds "@big.log", so the check looks for the end of a block heading,
  // which only an attached file would bring.
  EXPECT_EQ(requests[0].at(1).content.find("big.log ---"), std::string::npos);
}

TEST_F(AttachmentsTest, SubmittedRequestCarriesTheBlocksAndEchoesTheFiles) {
  File("docs/notes.md", "- one\n- two");
  fake_.Answer({"ok"});
  Submit("explain @docs/notes.md, please");
  RunTurn();
  ASSERT_GE(d_->Printed().size(), 1u);
  // The comma stays in the echoed text but is not part of the file name on the line below.
  EXPECT_EQ(d_->Printed()[0], "\n❯ explain @docs/notes.md, please\n  📎 docs/notes.md");
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].size(), 2u);  // the system prompt, then the request
  EXPECT_EQ(requests[0][1].content,
            "explain @docs/notes.md, please\n\n--- file: docs/notes.md ---\n```md\n- one\n- two\n```");
}

}  // namespace
}  // namespace dovrel::repl::testing
