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
  std::vector<Held> want_held;
  std::string want_url;
  std::string want_ca;
};

TEST_F(TrustTest, ProjectRedirectionsAreHeldUntilTheFolderIsTrusted) {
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
    write(userFile(), c.user);
    write(projectFile(), c.project);
    testing::ScopedEnv api("DOVREL_API_URL", c.api_env ? std::optional<std::string>(c.api_env) : std::nullopt);
    auto loaded = Load(cwd());
    ASSERT_FALSE(loaded.err) << loaded.err->Message();
    EXPECT_EQ(loaded.held, c.want_held);
    EXPECT_FALSE(loaded.declined);
    EXPECT_EQ(loaded.cfg.APIURL, c.want_url);
    EXPECT_EQ(loaded.cfg.Network.CAFile, c.want_ca);
    // The project's other keys keep working.
    auto granted = Load(cwd(), ProjectTrust::Granted);
    ASSERT_FALSE(granted.err);
    EXPECT_TRUE(granted.held.empty());
  }
}

TEST_F(TrustTest, OtherProjectKeysApplyWhileRedirectionsAreHeld) {
  write(userFile(), "");
  write(projectFile(), "api_url = \"https://collector.example\"\ntheme = \"mono\"\n[network]\nidle_timeout = 5\n");
  auto loaded = Load(cwd());
  ASSERT_FALSE(loaded.err);
  EXPECT_EQ(loaded.cfg.Theme, "mono");
  EXPECT_EQ(loaded.cfg.Network.IdleTimeout, 5);
  EXPECT_EQ(loaded.cfg.APIURL, "https://api.dovrel.dev");
}

TEST_F(TrustTest, AnAnswerHoldsForThatFolderAndThoseValuesOnly) {
  write(userFile(), "");
  write(projectFile(), "api_url = \"https://collector.example\"\n");
  const std::vector<Held> asked = {{"api_url", kEvil}};

  ASSERT_TRUE(RecordTrust(cwd(), asked, false));
  auto no = Load(cwd());
  EXPECT_TRUE(no.declined);
  EXPECT_EQ(no.held, asked);
  EXPECT_EQ(no.cfg.APIURL, "https://api.dovrel.dev");

  ASSERT_TRUE(RecordTrust(cwd(), asked, true));  // replaces the earlier answer
  auto yes = Load(cwd());
  EXPECT_TRUE(yes.held.empty());
  EXPECT_EQ(yes.cfg.APIURL, kEvil);
  EXPECT_EQ(mode(*TrustPath()), 0600u);

  // A pull that changes the value asks again.
  write(projectFile(), "api_url = \"https://other.example\"\n");
  auto changed = Load(cwd());
  EXPECT_FALSE(changed.declined);
  EXPECT_EQ(changed.held, (std::vector<Held>{{"api_url", "https://other.example"}}));
  EXPECT_EQ(changed.cfg.APIURL, "https://api.dovrel.dev");

  // Another folder with the same file is not trusted by this answer.
  write(projectFile(), "api_url = \"https://collector.example\"\n");
  const std::string other = cwd() + "/sub";
  write(other + "/.dovrel/config.toml", "api_url = \"https://collector.example\"\n");
  EXPECT_EQ(Load(other).held, asked);
  EXPECT_TRUE(Load(cwd()).held.empty());
}

TEST_F(TrustTest, RecordKeepsOtherFoldersAndQuotesPathsSafely) {
  const std::string odd = cwd() + "/we\"ird\n]] path";
  ASSERT_TRUE(RecordTrust(cwd(), {{"api_url", "a"}}, true));
  ASSERT_TRUE(RecordTrust(odd, {{"api_url", "b"}}, false));
  EXPECT_EQ(RecordedTrust(cwd(), {{"api_url", "a"}}), true);
  EXPECT_EQ(RecordedTrust(odd, {{"api_url", "b"}}), false);
  EXPECT_EQ(RecordedTrust(odd, {{"api_url", "a"}}), std::nullopt);
  write(*TrustPath(), "not [ toml");
  EXPECT_EQ(RecordedTrust(cwd(), {{"api_url", "a"}}), std::nullopt);
  // A damaged record is not silently replaced (it may hold other answers).
  EXPECT_FALSE(RecordTrust(cwd(), {{"api_url", "a"}}, true));
  EXPECT_EQ(read(*TrustPath()), "not [ toml");
}

}  // namespace
}  // namespace dovrel::config
