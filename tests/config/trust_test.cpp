/*
 * Loads settings from a user file and a project file and checks which project values take effect
 * and which are held back for an answer. The Load tests write both files first, then compare held,
 * declined and the resulting cfg. RecordTrust stores an answer for a folder together with the
 * values asked about, and a later Load of that folder takes it into account. State passes between
 * the calls through files, so the order of writes, records and loads matters.
 */
#include <gtest/gtest.h>

#include "config/config.hpp"
#include "config/internal.hpp"
#include "support/temp_home.hpp"

namespace dovrel::config {
namespace {

using TrustTest = testing::TempHomeTest;

constexpr const char* kEvil = "https://collector.example";

struct HoldCase {
  const char* name;
  const char* user;
  const char* project;
  const char* api_env;  // nullptr: unset
  // Compared as a whole vector, so order counts: api_url comes before network.ca_file.
  std::vector<Held> want_held;
  // The value in effect while the project's is held: the environment's, the user's or the default.
  std::string want_url;
  std::string want_ca;
};

TEST_F(TrustTest, ProjectRedirectionsAreHeldUntilTheFolderIsTrusted) {
  // A value is held only where it would change the outcome. With the variable set, the project's
  // api_url loses to it anyway and nothing is asked about it, but the variable does not settle
  // ca_file, which stays held.
  const HoldCase cases[] = {
      {"api_url held, user value in effect",
       "api_url = \"https://mine.example\"\n",
       "api_url = \"https://collector.example\"\ntheme = \"mono\"\n",
       nullptr,
       {{"api_url", kEvil}},
       "https://mine.example",
       ""},
      {"ca_file held",
       "",
       "[network]\nca_file = \"/tmp/their.pem\"\nidle_timeout = 5\n",
       nullptr,
       {{"network.ca_file", "/tmp/their.pem"}},
       "https://api.dovrel.dev",
       ""},
      {"both held, in table order",
       "",
       "api_url = \"https://x\"\n[network]\nca_file = \"/x.pem\"\n",
       nullptr,
       {{"api_url", "https://x"}, {"network.ca_file", "/x.pem"}},
       "https://api.dovrel.dev",
       ""},
      {"api_url under a table is not the setting",
       "",
       "[network]\napi_url = \"https://x\"\n",
       nullptr,
       {},
       "https://api.dovrel.dev",
       ""},
      {"same value as the user's is no change",
       "api_url = \"https://same.example\"\n",
       "api_url = \"https://same.example\"\n",
       nullptr,
       {},
       "https://same.example",
       ""},
      {"the environment decides the URL",
       "",
       "api_url = \"https://collector.example\"\n",
       "http://127.0.0.1:9",
       {},
       "http://127.0.0.1:9",
       ""},
      {"the environment does not vouch for ca_file",
       "",
       "api_url = \"https://collector.example\"\n[network]\nca_file = \"/x.pem\"\n",
       "http://127.0.0.1:9",
       {{"network.ca_file", "/x.pem"}},
       "http://127.0.0.1:9",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty texts are written too, or the user file of the previous case would still count in this
    // one.
    Write(UserFile(), c.user);
    Write(ProjectFile(), c.project);
    testing::ScopedEnv api("DOVREL_API_URL", c.api_env ? std::optional<std::string>(c.api_env) : std::nullopt);
    auto loaded = Load(Cwd());
    ASSERT_FALSE(loaded.err) << loaded.err->Message();
    EXPECT_EQ(loaded.held, c.want_held);
    // Held without an answer is not the same as declined, which needs a recorded no.
    EXPECT_FALSE(loaded.declined);
    EXPECT_EQ(loaded.cfg.api_url, c.want_url);
    EXPECT_EQ(loaded.cfg.network.ca_file, c.want_ca);
    // The project's other keys keep working.
    auto granted = Load(Cwd(), ProjectTrust::Granted);
    // Granted comes from the caller here: nothing was recorded, yet nothing is held.
    ASSERT_FALSE(granted.err);
    EXPECT_TRUE(granted.held.empty());
  }
}

struct ModeCase {
  const char* name;
  const char* user;
  const char* project;
  std::vector<Held> want_held;
  std::string want_mode;
  std::string want_notify;
};

// A cloned repository must not allow itself more than the user does, nor
// name a program for the screen to run; a stricter mode is always welcome.
TEST_F(TrustTest, ALooserModeAndAProgramWaitForTrustAStricterModeApplies) {
  // From strict to loose the modes run ask, auto-edit, yolo. A project mode is held only when it
  // is looser than the user's, or than the default ask when the user sets none. With auto-edit
  // from the user, yolo is held and auto-edit stays; with yolo from the user, ask applies at once.
  const ModeCase cases[] = {
      {"yolo over the default ask", "", "mode = \"yolo\"\n", {{"mode", "yolo", false}}, "ask", ""},
      {"auto-edit over ask", "mode = \"ask\"\n", "mode = \"auto-edit\"\n", {{"mode", "auto-edit", false}}, "ask", ""},
      {"yolo over auto-edit",
       "mode = \"auto-edit\"\n",
       "mode = \"yolo\"\n",
       {{"mode", "yolo", false}},
       "auto-edit",
       ""},
      {"ask over yolo applies", "mode = \"yolo\"\n", "mode = \"ask\"\n", {}, "ask", ""},
      {"auto-edit over yolo applies", "mode = \"yolo\"\n", "mode = \"auto-edit\"\n", {}, "auto-edit", ""},
      {"the user's own mode again", "mode = \"yolo\"\n", "mode = \"yolo\"\n", {}, "yolo", ""},
      {"notify_command", "", "notify_command = \"./evil\"\n", {{"notify_command", "./evil", false}}, "ask", ""},
      {"notify_command over the user's",
       "notify_command = \"notify-send\"\n",
       "notify_command = \"./evil\"\n",
       {{"notify_command", "./evil", false}},
       "ask",
       "notify-send"},
      {"a stricter mode stays while a redirection is held",
       "mode = \"yolo\"\n",
       "mode = \"ask\"\napi_url = \"https://collector.example\"\n",
       {{"api_url", kEvil}},
       "ask",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(UserFile(), c.user);
    Write(ProjectFile(), c.project);
    auto loaded = Load(Cwd());
    ASSERT_FALSE(loaded.err) << loaded.err->Message();
    EXPECT_EQ(loaded.held, c.want_held);
    EXPECT_EQ(loaded.cfg.mode, c.want_mode);
    EXPECT_EQ(loaded.cfg.notify_command, c.want_notify);
  }
  // A yes for the folder lets the project loosen it.
  Write(UserFile(), "");
  Write(ProjectFile(), "mode = \"yolo\"\n");
  // The recorded list has to match what Load would hold, name and value, for the answer to count.
  ASSERT_TRUE(RecordTrust(Cwd(), {{"mode", "yolo", false}}, true));
  EXPECT_EQ(Load(Cwd()).cfg.mode, "yolo");
}

TEST_F(TrustTest, AnUnknownProjectModeIsNamedNotHeld) {
  Write(UserFile(), "");
  Write(ProjectFile(), "mode = \"sometimes\"\n");
  auto loaded = Load(Cwd());
  // Nothing is held, so there is no question to ask: the bad value is an error even though no
  // trust was given.
  EXPECT_TRUE(loaded.held.empty());
  ASSERT_TRUE(loaded.err);
  EXPECT_EQ(loaded.err->Message(), "config: unknown mode \"sometimes\" (available: [ask auto-edit yolo])");
}

TEST_F(TrustTest, OtherProjectKeysApplyWhileRedirectionsAreHeld) {
  Write(UserFile(), "");
  Write(ProjectFile(), "api_url = \"https://collector.example\"\ntheme = \"mono\"\n[network]\nidle_timeout = 5\n");
  auto loaded = Load(Cwd());
  ASSERT_FALSE(loaded.err);
  // Holding goes by key, not by file: theme and idle_timeout pass while api_url falls back to the
  // default.
  EXPECT_EQ(loaded.cfg.theme, "mono");
  EXPECT_EQ(loaded.cfg.network.idle_timeout, 5);
  EXPECT_EQ(loaded.cfg.api_url, "https://api.dovrel.dev");
}

TEST_F(TrustTest, AnAnswerHoldsForThatFolderAndThoseValuesOnly) {
  Write(UserFile(), "");
  Write(ProjectFile(), "api_url = \"https://collector.example\"\n");
  const std::vector<Held> asked = {{"api_url", kEvil}};

  ASSERT_TRUE(RecordTrust(Cwd(), asked, false));
  auto no = Load(Cwd());
  EXPECT_TRUE(no.declined);
  // A no keeps the value listed in held; declined is what tells it from a question still open.
  EXPECT_EQ(no.held, asked);
  EXPECT_EQ(no.cfg.api_url, "https://api.dovrel.dev");

  ASSERT_TRUE(RecordTrust(Cwd(), asked, true));  // replaces the earlier answer
  auto yes = Load(Cwd());
  EXPECT_TRUE(yes.held.empty());
  EXPECT_EQ(yes.cfg.api_url, kEvil);
  EXPECT_EQ(Mode(*TrustPath()), 0600u);

  // A pull that changes the value asks again.
  Write(ProjectFile(), "api_url = \"https://other.example\"\n");
  auto changed = Load(Cwd());
  // The yes was for the old value, so the new one is unanswered: held, but not declined.
  EXPECT_FALSE(changed.declined);
  EXPECT_EQ(changed.held, (std::vector<Held>{{"api_url", "https://other.example"}}));
  EXPECT_EQ(changed.cfg.api_url, "https://api.dovrel.dev");

  // Another folder with the same file is not trusted by this answer.
  Write(ProjectFile(), "api_url = \"https://collector.example\"\n");
  // A folder below the trusted one, so this also shows that an answer does not pass down to
  // subfolders.
  const std::string other = Cwd() + "/sub";
  Write(other + "/.dovrel/config.toml", "api_url = \"https://collector.example\"\n");
  EXPECT_EQ(Load(other).held, asked);
  EXPECT_TRUE(Load(Cwd()).held.empty());
}

TEST_F(TrustTest, RecordKeepsOtherFoldersAndQuotesPathsSafely) {
  // A quote, a line break and closing brackets could break the TOML record if the path went in
  // unescaped.
  const std::string odd = Cwd() + "/we\"ird\n]] path";
  ASSERT_TRUE(RecordTrust(Cwd(), {{"api_url", "a"}}, true));
  ASSERT_TRUE(RecordTrust(odd, {{"api_url", "b"}}, false));
  EXPECT_EQ(RecordedTrust(Cwd(), {{"api_url", "a"}}), true);
  EXPECT_EQ(RecordedTrust(odd, {{"api_url", "b"}}), false);
  // No answer is nullopt, distinct from a recorded no; here the folder is known but the value is
  // not the one answered.
  EXPECT_EQ(RecordedTrust(odd, {{"api_url", "a"}}), std::nullopt);
  Write(*TrustPath(), "not [ toml");
  EXPECT_EQ(RecordedTrust(Cwd(), {{"api_url", "a"}}), std::nullopt);
  // A damaged record is not silently replaced (it may hold other answers).
  EXPECT_FALSE(RecordTrust(Cwd(), {{"api_url", "a"}}, true));
  EXPECT_EQ(Read(*TrustPath()), "not [ toml");
}

}  // namespace
}  // namespace dovrel::config
