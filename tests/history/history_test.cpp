/*
 * Checks titles, ages, local-time text and ids on plain values, and saving and listing against a
 * real folder. The folder tests point HOME at a scratch directory, so Save, List and NewID work
 * under its .dovrel/sessions; Put plants raw files there without going through Save, and Slurp
 * reads back the exact bytes. ScopedTZ pins the zone wherever local text is compared. HOME and TZ
 * belong to the whole process, so these tests must not run side by side on threads of one process.
 */
#include "history/history.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "history/ids.hpp"
#include "history/local_time.hpp"
#include "platform/files.hpp"

namespace dovrel::history {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using api::Message;

// Points HOME at a fresh folder for the test and puts it back afterwards.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    std::string tmpl = (fs::temp_directory_path() / "dovrel-history-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the folder's real name can only be copied
    // out of tmpl after this call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    home_ = tmpl;
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", old_home_.c_str(), 1);
    // HOME is put back first, so it never names a folder that is already gone.
    fs::remove_all(home_);
  }

  // Only builds the path and creates nothing, which lets tests check whether Save made the folder.
  fs::path Folder() const { return fs::path(home_) / ".dovrel" / "sessions"; }

  // An unreadable file fails the test but yields an empty string, so the caller's comparison still
  // runs and shows what it expected.
  static std::string Slurp(const fs::path& p) {
    auto text = platform::ReadFile(p.string());
    EXPECT_TRUE(text) << p;
    return text ? *text : std::string();
  }

  // Writes any bytes under any name, so a test can plant broken or foreign files. The temporary
  // stream closes at the end of its statement, so the file is complete when Put returns.
  void Put(const std::string& name, const std::string& content) {
    fs::create_directories(Folder());
    std::ofstream(Folder() / name, std::ios::binary) << content;
  }

  // The title stays empty so that Save derives it from the first user message, and the time stays
  // at zero for Save to fill in.
  static Session Chat(std::string id, std::string first) {
    return Session{.id = std::move(id),
                   .title = "",
                   .model = "swift",
                   .cwd = "/home/ada/project",
                   .updated = {},
                   .messages = {{"user", std::move(first)}, {"assistant", "sure"}}};
  }

  std::string home_;
  std::string old_home_;
};

// Sets TZ for one scope, so local-time texts can be pinned.
class ScopedTZ {
 public:
  // tzset has to follow the change of TZ, because localtime_r need not look at the variable again
  // by itself.
  explicit ScopedTZ(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTZ() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set. That differs from a TZ set to an empty text: without the variable
  // the system's own zone applies, so the destructor must unset it rather than set it to nothing.
  std::optional<std::string> old_;
};

// The title comes from the first user message, with runs of blanks made one space and the ends
// trimmed. At most 60 code points remain: 60 letters stay whole, while 61 become 59 and an
// ellipsis, again 60.
TEST(TitleTest, CollapsesAndCuts) {
  struct {
    std::vector<Message> messages;
    std::string title;
  } cases[] = {
      {{}, "untitled"},
      {{{"assistant", "hello"}}, "untitled"},
      {{{"assistant", "first"}, {"user", "  fix\tthe\n\n build  "}, {"user", "later"}}, "fix the build"},
      {{{"user", std::string(60, 'a')}}, std::string(60, 'a')},
      {{{"user", std::string(61, 'a')}}, std::string(59, 'a') + "…"},
      {{{"user", "é" + std::string(60, 'x')}}, "é" + std::string(58, 'x') + "…"},  // code points, not bytes
      {{{"user", "a\u00A0\u3000b"}}, "a b"},                                       // Unicode blanks too
      {{{"user", "Notes from our earlier conversation:\n- one"}}, "Notes from our earlier conversation: - one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(Title(c.messages), c.title);
  }
}

// Ages are cut down to the whole unit, not rounded: 61 minutes is 1h, 23 hours 59 minutes is still
// 23h, and 47 hours is 1d. A time 30 seconds ahead counts as just now.
TEST(AgoTest, WordsTheAge) {
  // Ago reads the clock itself a moment later, so the age it sees is slightly larger than the one
  // given here. The row of 59 seconds leaves it one second of room.
  const auto now = system_clock::now();
  struct {
    system_clock::duration back;
    std::string text;
  } cases[] = {
      {-seconds{30}, "just now"},           {seconds{59}, "just now"},
      {minutes{5} + seconds{2}, "5m ago"},  {minutes{61}, "1h ago"},
      {hours{23} + minutes{59}, "23h ago"}, {hours{47}, "1d ago"},
      {hours{24 * 9 + 3}, "9d ago"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The system clock may tick more coarsely than nanoseconds, so the cast makes the type
    // explicit.
    EXPECT_EQ(Ago(time_point_cast<nanoseconds>(now - c.back)), c.text);
  }
}

// A signed 64-bit count of nanoseconds spans about 292 years either way. From 1677 or 1700 to
// today is more than that, so a plain subtraction would wrap round to a negative age and read as
// just now.
TEST(AgoTest, CenturiesOldAndFutureFilesDoNotOverflow) {
  const struct {
    const char* updated;
    bool old;  // "…d ago" rather than "just now"
  } cases[] = {{"1700-01-01T00:00:00Z", true}, {"1677-09-22T00:00:00Z", true}, {"2262-04-10T00:00:00Z", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.updated);
    auto t = api::ParseTime(c.updated);
    ASSERT_TRUE(t) << t.error().Message();
    const std::string ago = Ago(*t);
    if (c.old) {
      EXPECT_TRUE(ago.ends_with("d ago")) << ago;
      // stoll reads the leading digits and stops at the d. The year 1700 lies over 118000 days
      // back, so the bound holds for both old rows.
      EXPECT_GT(std::stoll(ago), 100000);
    } else {
      EXPECT_EQ(ago, "just now");
    }
  }
}

// The sign in a POSIX TZ text is reversed: CET-1 lies one hour east of UTC and 3:30 lies west, so
// 13:07:09 becomes 14:07:09 and 09:37:09. Trailing zeros of the fraction are dropped, a zero
// fraction loses its point as well, and a zero offset is written as Z.
TEST(LocalTimeTest, RFC3339WithLocalOffsetAndShortFraction) {
  const Time t = sys_days{2026y / 3 / 5} + 13h + 7min + 9s + 500ms;
  struct {
    const char* tz;
    Time t;
    std::string text;
  } cases[] = {
      {"UTC0", t, "2026-03-05T13:07:09.5Z"},
      {"CET-1", t, "2026-03-05T14:07:09.5+01:00"},
      {"<-0330>3:30", t, "2026-03-05T09:37:09.5-03:30"},
      {"UTC0", t + 20ms + 3ns, "2026-03-05T13:07:09.520000003Z"},
      {"UTC0", t - 500ms, "2026-03-05T13:07:09Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTZ tz(c.tz);
    EXPECT_EQ(FormatLocal(c.t), c.text);
  }
}

// The offset is cut to whole minutes and the clock text is moved to match. With +00:19:32, noon
// would be 12:19:32 local time, but next to +00:19 that would read back 32 seconds late, so
// 12:19:00 is written instead. The western offset is cut toward zero in the same way.
TEST(LocalTimeTest, OffsetsWithSecondsKeepTheInstant) {
  // Offsets of old zone rules that RFC 3339 cannot write to the second.
  const Time t = sys_days{1900y / 6 / 1} + 12h + 250ms;
  const struct {
    const char* tz;
    std::string text;
  } cases[] = {
      {"<+001932>-0:19:32", "1900-06-01T12:19:00.25+00:19"},
      {"<-001932>0:19:32", "1900-06-01T11:41:00.25-00:19"},
      {"Europe/Amsterdam", ""},  // the zone database's own rule, whatever it says
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTZ tz(c.tz);
    const std::string text = FormatLocal(t);
    // The Amsterdam row pins no text, as zone databases may differ between machines; it still has
    // to pass the round trip below.
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    }
    auto back = api::ParseTime(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, t) << text;
  }
}

// One hour east carries the last nanosecond of 2261 into 2262, and one hour west takes half past
// midnight on 22 September 1677 back to the 21st.
TEST(LocalTimeTest, InstantsNearTheEndsOfTheClockReadBackInAnyZone) {
  // Written in local time, such an instant may carry a year the clock
  // itself does not reach; it was refused on reading.
  const struct {
    const char* tz;
    Time t;
    std::string text;
  } cases[] = {
      {"CET-1", sys_days{2261y / 12 / 31} + 23h + 59min + 59s + 999999999ns, "2262-01-01T00:59:59.999999999+01:00"},
      {"<-01>1", sys_days{1677y / 9 / 22} + 0h + 30min, "1677-09-21T23:30:00-01:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTZ tz(c.tz);
    EXPECT_EQ(FormatLocal(c.t), c.text);
    // Parses the expected text rather than the one just formatted, so reading is checked on its
    // own even if writing fails.
    auto back = api::ParseTime(c.text);
    ASSERT_TRUE(back) << back.error().Message();
    EXPECT_EQ(*back, c.t);
  }
}

// At one hour east, 23:30:05 on the last day of 2026 is already 00:30:05 in 2027, so the id
// carries the local date. The refused texts have a misplaced dash, month 13, hour 24 with minute
// 60, an underscore, and too few characters.
TEST(LocalTimeTest, IDsNameTheLocalSecond) {
  ScopedTZ tz("CET-1");
  const LocalTime local = ToLocal(sys_days{2026y / 12 / 31} + 23h + 30min + 5s);
  EXPECT_EQ(FormatID(local.civil), "20270101-003005");
  EXPECT_EQ(ParseID("20270101-003005"), local.civil);
  for (const char* bad : {"2027010-1003005", "20271301-003005", "20270101-246000", "20270101_003005", "x"}) {
    EXPECT_EQ(ParseID(bad), std::nullopt) << bad;
  }
}

// Save also fills in the title and time of the session it is given, so the expected text can use
// s.updated. Blanks are collapsed only in the title; the message keeps its own, escaped.
TEST_F(TempHome, SaveWritesOneLineInFileOrder) {
  Session s = Chat("20260305-140709", "hello   \"world\"\n\tÿ 世界");
  ASSERT_TRUE(Save(s));
  EXPECT_EQ(s.title, "hello \"world\" ÿ 世界");
  EXPECT_LE(system_clock::now() - s.updated, seconds{5});

  const fs::path file = Folder() / "20260305-140709.json";
  EXPECT_EQ(Slurp(file),
            "{\"id\":\"20260305-140709\",\"title\":\"hello \\\"world\\\" ÿ 世界\",\"model\":\"swift\","
            "\"cwd\":\"/home/ada/project\",\"updated\":\"" +
                FormatLocal(s.updated) +
                "\",\"messages\":[{\"role\":\"user\",\"content\":\"hello   \\\"world\\\"\\n\\tÿ 世界\"},"
                "{\"role\":\"assistant\",\"content\":\"sure\"}]}");
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask leaves out the file type bits. Both file and folder must be open to their owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Only the conversation is left behind, no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 1);
}

TEST_F(TempHome, SaveKeepsAGivenTitleAndReplacesTheFile) {
  Session s = Chat("20260305-140709", "first question");
  s.title = "pinned";
  ASSERT_TRUE(Save(s));
  // A title that is set is kept, so it must be cleared for the second save to derive one from the
  // first user message. The same id then replaces the file: one conversation with three messages.
  s.title.clear();
  s.messages.push_back({"user", "second"});
  ASSERT_TRUE(Save(s));
  auto list = List(0);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().title, "first question");
  EXPECT_EQ(list->front().messages.size(), 3u);
}

// Saving an empty conversation succeeds, yet not even the folder is created.
TEST_F(TempHome, SaveWithoutMessagesWritesNothing) {
  Session s;
  s.id = "20260305-140709";
  EXPECT_TRUE(Save(s));
  EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(TempHome, SaveReportsAFolderItCannotCreate) {
  fs::create_directories(fs::path(home_));
  // A plain file takes the name of the parent folder, so the sessions folder cannot be made below
  // it.
  std::ofstream(fs::path(home_) / ".dovrel") << "not a folder";
  Session s = Chat("20260305-140709", "hi");
  auto saved = Save(s);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().Message().starts_with("mkdir ")) << saved.error().Message();
}

// Only the time of saving decides the order: the conversation saved second has an id a year
// earlier and must still come first.
TEST_F(TempHome, ListRoundTripsNewestFirst) {
  ScopedTZ tz("<-0330>3:30");
  Session older = Chat("20260101-090000", "older");
  ASSERT_TRUE(Save(older));
  Session newer = Chat("20250101-090000", "newer 👍🏽");  // ids do not decide the order
  ASSERT_TRUE(Save(newer));
  auto list = List(0);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  const Session& got = list->front();
  EXPECT_EQ(got.id, newer.id);
  EXPECT_EQ(got.title, newer.title);
  EXPECT_EQ(got.model, newer.model);
  EXPECT_EQ(got.cwd, newer.cwd);
  EXPECT_EQ(got.updated, newer.updated);  // nanoseconds survive the local-offset text
  ASSERT_EQ(got.messages.size(), 2u);
  EXPECT_EQ(got.messages[0].role, "user");
  EXPECT_EQ(got.messages[0].content, "newer 👍🏽");
  EXPECT_EQ(list->back().id, older.id);
}

// One bad file must not fail the listing or hide its neighbours. The first file lacks a title,
// model and folder and still counts, while the folder ending in .json does not.
TEST_F(TempHome, ListSkipsWhatIsNotAConversation) {
  Put("20260101-000001.json", R"({"id":"20260101-000001","updated":"2026-01-01T00:00:01Z","messages":[]})");
  Put("20260101-000002.json", R"({"id":"","updated":"2026-01-01T00:00:02Z"})");      // no id
  Put("20260101-000003.json", R"({"id":"20260101-000003","updated":)");              // truncated
  Put("20260101-000004.json", R"({"id":"20260101-000004","updated":"yesterday"})");  // bad time
  Put("20260101-000005.json", R"({"id":"20260101-000005","messages":"none"})");      // wrong type
  Put("20260101-000006.txt", R"({"id":"20260101-000006"})");
  Put("notes.json.bak", R"({"id":"x"})");
  fs::create_directories(Folder() / "nested.json");
  auto list = List(0);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().id, "20260101-000001");
}

// Round i gets id number 40 - i and minute i, so the newest, i = 39, has number 01. A limit of 30
// keeps i = 39 down to 10, which are the numbers 01 to 30 in that order.
TEST_F(TempHome, ListKeepsTheMostRecentWithinTheLimit) {
  for (int i = 0; i < 40; ++i) {
    // Names in the opposite order of the times, so neither file order nor
    // name order can pass for the right answer.
    const std::string id = fmt::format("20260101-0000{:02}", 40 - i);
    Put(id + ".json", fmt::format(R"({{"id":"{}","updated":"2026-02-01T10:{:02}:00+01:00"}})", id, i));
  }
  auto list = List(30);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 30u);
  for (int k = 0; k < 30; ++k) {
    EXPECT_EQ((*list)[static_cast<std::size_t>(k)].id, fmt::format("20260101-0000{:02}", 1 + k));
  }
  // A negative limit means no limit, just as zero does in the other tests.
  auto all = List(-1);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 40u);
}

TEST_F(TempHome, ListOfAMissingFolderIsEmptyAndABrokenOneAnError) {
  auto none = List(0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Only the parent is created, which leaves the folder's own name free for a plain file.
  fs::create_directories(Folder().parent_path());
  std::ofstream(Folder()) << "a file where the folder should be";
  EXPECT_FALSE(List(0));
}

TEST_F(TempHome, NewIDsAreLocalSecondsThatNeverRepeat) {
  const std::regex form(R"(\d{8}-\d{6})");
  std::vector<std::string> ids;
  // Five calls fit easily into one second, so NewID has to move ahead of the clock to keep its ids
  // strictly rising.
  for (int i = 0; i < 5; ++i) ids.push_back(NewID());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_TRUE(std::regex_match(ids[i], form)) << ids[i];
    if (i > 0) {
      EXPECT_LT(*ParseID(ids[i - 1]), *ParseID(ids[i]));
    }
  }
  // An id whose file is already there is never handed out.
  const auto next = *ParseID(ids.back()) + seconds{1};
  Put(FormatID(next) + ".json", "{}");
  // The quick calls above have run ahead of the clock, so the next id would be one second after
  // the last. That name is taken, even if only by an empty object, so the one after it is due.
  EXPECT_EQ(*ParseID(NewID()), next + seconds{1});
}

// An id from NewID belongs to a conversation begun here, so a file already under that name must be
// someone else's. Save then moves to a later id, stores it in the session, and leads later saves
// under the old id to the same new file.
TEST_F(TempHome, ConversationsBegunInTheSameSecondStayApart) {
  const std::string id = NewID();
  // Another program, started in the same second, saved its conversation first.
  const std::string theirs = R"({"id":")" + id + R"(","title":"theirs","messages":[]})";
  Put(id + ".json", theirs);

  Session mine = Chat(id, "mine");
  ASSERT_TRUE(Save(mine));
  EXPECT_NE(mine.id, id);
  EXPECT_GT(*ParseID(mine.id), *ParseID(id));
  EXPECT_EQ(Slurp(Folder() / (id + ".json")), theirs);

  // A caller that keeps using the old id still lands in its own file.
  Session again = Chat(id, "mine");
  again.messages.push_back({"user", "more"});
  ASSERT_TRUE(Save(again));
  EXPECT_EQ(again.id, mine.id);
  EXPECT_EQ(Slurp(Folder() / (id + ".json")), theirs);

  // Our own later saves replace our own file.
  ASSERT_TRUE(Save(mine));
  EXPECT_EQ(mine.id, again.id);
  auto list = List(0);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 2u);
}

// This id did not come from NewID, so the existing file is taken as the conversation being
// continued and is overwritten, not avoided.
TEST_F(TempHome, AResumedConversationIsRewrittenInPlace) {
  Put("20200101-120000.json", R"({"id":"20200101-120000","title":"old","messages":[]})");
  Session resumed = Chat("20200101-120000", "continued");
  ASSERT_TRUE(Save(resumed));
  EXPECT_EQ(resumed.id, "20200101-120000");
  auto list = List(0);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().title, "continued");
}

}  // namespace
}  // namespace dovrel::history
