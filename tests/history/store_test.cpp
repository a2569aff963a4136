// What is read from the conversation folder is not trusted: ids, special
// files, sizes; and the index that lists the folder stays right when other
// programs change it.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "history/codec.hpp"
#include "history/history.hpp"
#include "history/index.hpp"
#include "platform/files.hpp"
#include "support/temp_home.hpp"

namespace dovrel::history {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class StoreTest : public testing::TempHomeTest {
 protected:
  fs::path Folder() const { return fs::path(Home()) / ".dovrel" / "sessions"; }
  // The file name is the id plus .json; the tests use this to plant files under one id with
  // another written inside.
  fs::path File(const std::string& id) const { return Folder() / (id + ".json"); }

  // Builds the JSON by hand, so the id inside is free to differ from the file name. Values go in
  // unescaped, so callers must pass text that is already valid within a JSON string. Each pair
  // adds a user and an assistant message, so 3 pairs make 6 messages.
  static std::string Conversation(std::string_view id, std::string_view title, std::string_view updated, int pairs = 1,
                                  std::string_view text = "hi") {
    std::string messages;
    for (int i = 0; i < pairs; ++i) {
      messages += fmt::format(R"({}{{"role":"user","content":"{}"}},{{"role":"assistant","content":"ok"}})",
                              i == 0 ? "" : ",", text);
    }
    return fmt::format(R"({{"id":"{}","title":"{}","model":"swift","cwd":"/p","updated":"{}","messages":[{}]}})", id,
                       title, updated, messages);
  }
  void Put(const std::string& id, const std::string& content) const { Write(File(id).string(), content); }
  // An unreadable file gives a marker text instead of a failure, so a comparison with real content
  // fails and shows why.
  static std::string Slurp(const fs::path& p) {
    auto text = platform::ReadFile(p.string());
    return text ? *text : std::string("<unreadable>");
  }
  // The folder as if its last change were long ago, so the index may trust it.
  void Settle() const { fs::last_write_time(Folder(), fs::file_time_type::clock::now() - hours{1}); }

  // Keeps the order of the listing, so tests can compare order as well as content. Calling it also
  // has Summaries write the index, which some tests rely on.
  std::vector<std::string> Ids() const {
    auto listed = Summaries();
    EXPECT_TRUE(listed) << listed.error().Message();
    std::vector<std::string> out;
    if (listed) {
      for (const Summary& c : listed->conversations) out.push_back(c.id);
    }
    return out;
  }
};

TEST_F(StoreTest, TheFileNameIsTheIdWhateverTheFileSays) {
  struct Case {
    const char* inside;  // the "id" member
  };
  // Two rows climb out of the folder, one is an absolute path, and one is the valid id of another
  // conversation. In the last row, four backslashes here are two in the JSON text and one once
  // decoded.
  const Case cases[] = {{"../../pwned"}, {"/tmp/pwned"}, {"20200101-000000"}, {"..\\\\..\\\\pwned"}};
  Put("20200101-000000", Conversation("20200101-000000", "original", "2020-01-01T00:00:00Z"));
  const std::string original = Slurp(File("20200101-000000"));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inside);
    const std::string id = fmt::format("20210101-00000{}", n++);
    Put(id, Conversation(c.inside, "copy", "2021-01-01T00:00:00Z"));
    // Load must set the id from the name it was asked for. If it kept the one inside, the Save
    // below would write to a path chosen by the file's content.
    auto s = Load(id);
    ASSERT_TRUE(s) << s.error().Message();
    EXPECT_EQ(s->id, id);
    s->messages.push_back({"user", "more"});
    ASSERT_TRUE(Save(*s));
    EXPECT_EQ(s->id, id);
    // Saved back to the file it came from, with its own name inside.
    EXPECT_NE(Slurp(File(id)).find(R"({"id":")" + id + R"(",)"), std::string::npos) << Slurp(File(id));
    EXPECT_NE(Slurp(File(id)).find("more"), std::string::npos);
  }
  EXPECT_EQ(Slurp(File("20200101-000000")), original);  // the copies never touched the original
  // From .dovrel/sessions, two steps up lead to the home folder, so this is where the first row
  // would land if its id were used as a path.
  EXPECT_FALSE(fs::exists(fs::path(Home()) / "pwned.json"));
  EXPECT_FALSE(fs::exists(fs::path(Home()) / ".dovrel" / "pwned.json"));
  EXPECT_FALSE(fs::exists("/tmp/pwned.json"));
  // The original and its four copies each count once, though one copy names the original inside.
  EXPECT_EQ(Ids().size(), 5u);
}

// Beside paths and the empty id, the rows have a digit too many, month 13, an underscore, and hour
// 25. Save calls such an id invalid, while Load only reports that no such conversation is saved.
TEST_F(StoreTest, OnlyPlainIdsAreSavedOrLoaded) {
  const char* bad[] = {"../../pwned",        "",
                       "20260101-1200000",   "20261301-000000",
                       "20260101_120000",    "x/20260101-120000",
                       "20260101-120000/..", "20260101-250000"};
  for (const char* id : bad) {
    SCOPED_TRACE(id);
    Session s{.id = id, .title = "", .model = "m", .cwd = "/", .updated = {}, .messages = {{"user", "hi"}}};
    auto saved = Save(s);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().Message().find("invalid conversation id"), std::string::npos) << saved.error().Message();
    auto loaded = Load(id);
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().Message().starts_with("no saved conversation")) << loaded.error().Message();
  }
  EXPECT_FALSE(fs::exists(Folder()));  // nothing written anywhere
  EXPECT_FALSE(fs::exists(fs::path(Home()) / "pwned.json"));
}

// Written piece by piece, a long conversation still reaches its file whole
// or not at all: a save that fails partway keeps the file it would replace.
TEST_F(StoreTest, ALongConversationIsSavedWholeOrNotAtAll) {
  Session s{.id = "20260305-140709", .title = "long", .model = "swift", .cwd = "/p", .updated = {}, .messages = {}};
  for (int i = 0; i < 2000; ++i) {
    s.messages.push_back({"user", fmt::format("question {}", i)});
    // The line break and quotes need escaping, so the long text also tests escapes wherever the
    // pieces happen to be divided.
    s.messages.push_back({"assistant", std::string(300, 'a') + "\n\"ok\""});
  }
  ASSERT_TRUE(Save(s));
  const std::string first = Slurp(File(s.id));
  // Makes sure that the text really spans more than eight pieces; a shorter one would not test
  // writing in pieces.
  ASSERT_GT(first.size(), 8 * kEncodePiece);
  auto loaded = Load(s.id);
  ASSERT_TRUE(loaded) << loaded.error().Message();
  ASSERT_EQ(loaded->messages.size(), s.messages.size());
  // 2000 rounds of two messages make 4000, so this is the very last one, and finding it intact
  // shows that the end was written.
  EXPECT_EQ(loaded->messages[3999].content, s.messages[3999].content);

  s.messages.push_back({"user", "one more"});
  s.messages.push_back({"assistant", std::string(4 * kEncodePiece, 'b')});
  {
    // The new text needs at least four pieces more than the old, but only one more is allowed, so
    // the save fails after part of it is written. The limit lasts for this block only, and the
    // checks after it run without it.
    testing::FileSizeLimit limit(first.size() + kEncodePiece);  // room for the old file, not for the new
    auto saved = Save(s);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().Message().find("file too large"), std::string::npos) << saved.error().Message();
  }
  EXPECT_EQ(Slurp(File(s.id)), first);
  // The failed save must also clear away its partly written temporary file.
  for (const auto& e : fs::directory_iterator(Folder())) {
    EXPECT_EQ(e.path().filename().string().find("dovrel-tmp"), std::string::npos) << e.path();
  }
}

// Both misnamed files hold a valid id and a date in 2030, so they would come first in the list if
// the content counted and not the name.
TEST_F(StoreTest, FilesNotNamedAfterAnIdAreNotConversations) {
  Put("20200101-000001", Conversation("20200101-000001", "kept", "2020-01-01T00:00:01Z"));
  Write((Folder() / "notes.json").string(), Conversation("20200101-000001", "named", "2030-01-01T00:00:00Z"));
  Write((Folder() / "20200101-000001 (copy).json").string(),
        Conversation("20200101-000001", "copy", "2030-01-01T00:00:00Z"));
  EXPECT_EQ(Ids(), std::vector<std::string>{"20200101-000001"});
}

TEST_F(StoreTest, SpecialFilesAreNeverOpenedAndHugeOnesAreNamed) {
  Put("20200101-000001", Conversation("20200101-000001", "fine", "2020-01-01T00:00:01Z"));
  ASSERT_EQ(::mkfifo(File("20200101-000002").c_str(), 0600), 0);  // would block an open forever
  fs::create_symlink("/dev/zero", File("20200101-000003"));       // would never end
  fs::create_directories(File("20200101-000004"));
  Put("20200101-000005", "");
  // One byte over the limit is enough to be refused, and the size can be known without reading the
  // content.
  fs::resize_file(File("20200101-000005"), kMaxFileBytes + 1);           // sparse: no disk used
  fs::create_symlink(File("20200101-000001"), File("20200101-000006"));  // a link to a conversation is one

  auto listed = Summaries();
  ASSERT_TRUE(listed) << listed.error().Message();
  ASSERT_EQ(listed->conversations.size(), 2u);
  // Only the oversized regular file is reported by name. The pipe, the link to a device and the
  // folder are passed over without a word.
  EXPECT_EQ(listed->too_large, std::vector<std::string>{"20200101-000005.json"});
  for (const char* id : {"20200101-000002", "20200101-000003", "20200101-000004", "20200101-000005"}) {
    SCOPED_TRACE(id);
    // Asking for such a file by its id must fail as well, and without blocking, so Load needs the
    // same check as the listing.
    EXPECT_FALSE(Load(id));
  }
  auto huge = Load("20200101-000005");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().Message(), "conversation 20200101-000005 is larger than 64 MiB");
  // List, which returns whole conversations, must skip the same files: the plain one and the link
  // to it remain.
  auto all = List(0);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 2u);
}

TEST_F(StoreTest, TheIndexFollowsFilesChangedByOthers) {
  Put("20200101-000001", Conversation("20200101-000001", "one", "2020-01-01T00:00:01Z"));
  Put("20200101-000002", Conversation("20200101-000002", "two", "2020-01-01T00:00:02Z"));
  // This first listing also writes the index, so the changes below meet an index that already
  // describes the old files.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"20200101-000002", "20200101-000001"}));
  ASSERT_TRUE(fs::exists(IndexPath(Folder().string())));

  // Another program rewrites one (newer now, more messages), adds one and removes one.
  ASSERT_TRUE(platform::WriteFileAtomic(File("20200101-000001").string(),
                                        Conversation("20200101-000001", "one again", "2020-01-02T00:00:00Z", 3), 0600));
  Put("20200101-000003", Conversation("20200101-000003", "three", "2020-01-01T12:00:00Z"));
  fs::remove(File("20200101-000002"));
  auto listed = Summaries();
  ASSERT_TRUE(listed);
  // One was added and one removed, so a count of two alone proves little; the ids, title and
  // message count below show that the entries are new.
  ASSERT_EQ(listed->conversations.size(), 2u);
  EXPECT_EQ(listed->conversations[0].id, "20200101-000001");
  EXPECT_EQ(listed->conversations[0].title, "one again");
  // Three pairs were written in place of one, so a count of 2 here would mean that the old entry
  // was reused.
  EXPECT_EQ(listed->conversations[0].messages, 6u);
  EXPECT_EQ(listed->conversations[1].id, "20200101-000003");

  // A damaged or foreign index is rebuilt from the files.
  for (const char* junk : {"", "garbage\n", "dovrel sessions index 1\t0\n20200101-000009\t1\n",
                           "dovrel sessions index 1\t0\n20200101-000001\t1\t2\t3\t4\t5\tm\tno line end"}) {
    SCOPED_TRACE(junk);
    // The junk ranges from an empty file to a row that breaks off without a line end. None of it
    // may cause an error or add a conversation such as 20200101-000009, which has no file.
    Write(IndexPath(Folder().string()), junk);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"20200101-000001", "20200101-000003"}));
  }
}

// Index rows are divided by tabs and line ends, so a title or model that contains them must be
// escaped or it would break its row. The backslash must survive too, and the negative modification
// time stands for a file dated before 1970.
TEST_F(StoreTest, TheIndexKeepsWhatAListingShows) {
  Index index;
  index.folder_ns = 1234567890123456789;
  index.entries.push_back(
      IndexEntry{.stamp = {.size = 42, .modified_ns = -5, .identity = 77, .regular = true, .folder = false},
                 .conversation = {.id = "20260305-140709",
                                  .title = "tabs\tand\nbreaks \\ kept",
                                  .model = "m\t1",
                                  .updated = Time(nanoseconds(1772719629123456789)),
                                  .messages = 12}});
  auto back = DecodeIndex(EncodeIndex(index));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->entries.size(), 1u);
  const IndexEntry& e = back->entries.front();
  EXPECT_EQ(back->folder_ns, index.folder_ns);
  // Compares the whole stamp at once, since a part lost on the way would make an unchanged file
  // look changed.
  EXPECT_EQ(e.stamp, index.entries[0].stamp);
  EXPECT_EQ(e.conversation.id, "20260305-140709");
  EXPECT_EQ(e.conversation.title, "tabs\tand\nbreaks \\ kept");
  EXPECT_EQ(e.conversation.model, "m\t1");
  EXPECT_EQ(e.conversation.updated, index.entries[0].conversation.updated);
  EXPECT_EQ(e.conversation.messages, 12u);
}

TEST_F(StoreTest, NewestTrustsAnUnchangedFolderAndSeesAChangedOne) {
  // Two levels: the call succeeds, and the optional inside is empty. Having no conversations is
  // not an error.
  EXPECT_FALSE(Newest().value());  // nothing saved
  Put("20200101-000001", Conversation("20200101-000001", "old", "2020-01-01T00:00:01Z"));
  Put("20200101-000002", Conversation("20200101-000002", "new", "2020-01-01T00:00:02Z"));
  // Must come before the listing, as the index records the folder's time as it finds it. A very
  // recent time is no proof, since another change could still fall on the same stamp.
  Settle();
  ASSERT_EQ(Ids().size(), 2u);  // the index now trusts the folder's stamp
  // An older file damaged in place leaves the folder's stamp alone and does not matter.
  Write(File("20200101-000001").string(), "{broken");
  auto newest = Newest();
  // The first test is that the call worked, the second that there is a conversation; both must
  // hold before the double dereference below.
  ASSERT_TRUE(newest && *newest);
  EXPECT_EQ((*newest)->id, "20200101-000002");
  // Newest returns the conversation with its messages, not just the summary held in the index.
  EXPECT_EQ((*newest)->messages.size(), 2u);

  // A conversation saved by another instance changes the folder: it is seen.
  Put("20200101-000003", Conversation("20200101-000003", "newest", "2020-01-03T00:00:00Z"));
  // A new file changes the folder's modification time, which no longer matches the one in the
  // index, so the folder has to be looked at again.
  newest = Newest();
  ASSERT_TRUE(newest && *newest);
  EXPECT_EQ((*newest)->id, "20200101-000003");

  // So is a removed one, when the index's newest is gone.
  fs::remove(File("20200101-000003"));
  // The newest conversation known so far has no file any more, so the next one in time must be
  // found instead of an error.
  newest = Newest();
  ASSERT_TRUE(newest && *newest);
  EXPECT_EQ((*newest)->id, "20200101-000002");
}

// Works on the list it is given. 20260305-14071 fits only the id ending in 10, because the other
// goes on with 0 at that place. The empty text starts every id, yet it is reported as not found
// rather than as ambiguous.
TEST(FindIDTest, AnIdOrAnUnambiguousStart) {
  std::vector<Summary> listed;
  for (const char* id : {"20260305-140709", "20260305-140710", "20260401-090000"}) {
    listed.push_back(Summary{.id = id, .title = "", .model = "", .updated = {}, .messages = 0});
  }
  struct Case {
    const char* asked;
    const char* found;  // nullptr: an error
    const char* error;
  };
  const Case cases[] = {
      {"20260305-140709", "20260305-140709", ""},
      {"202604", "20260401-090000", ""},
      {"20260305-14071", "20260305-140710", ""},
      {"20260305", nullptr, "\"20260305\" matches 2 conversations: 20260305-140709, 20260305-140710"},
      {"2027", nullptr, "no saved conversation \"2027\""},
      {"", nullptr, "no saved conversation \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    auto got = FindID(listed, c.asked);
    // A null found marks the rows that must fail, and only those compare the message, which has to
    // name the candidates when several fit.
    if (c.found != nullptr) {
      ASSERT_TRUE(got) << got.error().Message();
      EXPECT_EQ(*got, c.found);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().Message(), c.error);
    }
  }
}

// The message text collapses to "plan a cache", so a stored title equal to that counts as derived
// and gives an empty result. Only a different one is returned as given.
TEST(GivenTitleTest, OnlyATitleTheMessagesDoNotMake) {
  Session s{.id = "", .title = "", .model = "", .cwd = "", .updated = {}, .messages = {{"user", "plan  a\ncache"}}};
  EXPECT_EQ(GivenTitle(s), "");
  s.title = "plan a cache";
  EXPECT_EQ(GivenTitle(s), "");
  s.title = "Cache design";
  EXPECT_EQ(GivenTitle(s), "Cache design");
  // A title set by hand follows the same rules as a derived one: blanks collapse, the ends are
  // trimmed, and 61 letters become 59 and an ellipsis.
  EXPECT_EQ(ShortTitle("  my \t title \n"), "my title");
  EXPECT_EQ(ShortTitle(std::string(61, 'x')), std::string(59, 'x') + "…");
}

}  // namespace
}  // namespace dovrel::history
