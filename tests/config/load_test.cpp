#include <gtest/gtest.h>

#include <algorithm>

#include "config/build.hpp"
#include "config/config.hpp"
#include "config/internal.hpp"
#include "support/temp_home.hpp"

namespace dovrel::config {
namespace {

using LoadTest = testing::TempHomeTest;

TEST_F(LoadTest, FirstRunWritesTemplateOwnerOnlyAndYieldsDefaults) {
  auto loaded = Load(cwd());
  ASSERT_FALSE(loaded.err) << loaded.err->Message();
  EXPECT_EQ(loaded.cfg, Default());
  EXPECT_EQ(read(userFile()), configTemplate);
  EXPECT_EQ(mode(home() + "/.dovrel"), 0700u);
  EXPECT_EQ(mode(userFile()), 0600u);
}

TEST_F(LoadTest, TemplateHasTwentySixTerminatedLines) {
  EXPECT_EQ(std::count(configTemplate.begin(), configTemplate.end(), '\n'), 26);
  EXPECT_EQ(configTemplate.back(), '\n');
  // The commented example must stay a comment, so the built-in URL is used.
  EXPECT_NE(configTemplate.find("\n# api_url = \"https://"), std::string_view::npos);
  EXPECT_EQ(configTemplate.find("\napi_url"), std::string_view::npos);
}

TEST_F(LoadTest, DefaultsMatchTheBuiltInValues) {
  Config d = Default();
  EXPECT_EQ(d.APIURL, defaultAPIURL);
  EXPECT_EQ(d.Model, "deepseek-chat");
  EXPECT_EQ(d.Theme, "dovrel");
  EXPECT_EQ(d.Mode, "ask");
  EXPECT_TRUE(d.Intro);
  EXPECT_FALSE(d.NerdFont);
  EXPECT_TRUE(d.RPC.Enabled);
  EXPECT_TRUE(d.RPC.Private);
}

TEST_F(LoadTest, ExistingUserFileIsNotRewritten) {
  write(userFile(), "theme = \"mono\"\n");
  auto loaded = Load(cwd());
  ASSERT_FALSE(loaded.err);
  EXPECT_EQ(read(userFile()), "theme = \"mono\"\n");
  EXPECT_EQ(loaded.cfg.Theme, "mono");
}

struct PrecedenceCase {
  const char* name;
  const char* user;
  const char* project;  // nullptr: no project file
  const char* api_env;
  const char* no_anim_env;
  Config want;
};

Config With(auto change) {
  Config c = Default();
  change(c);
  return c;
}

TEST_F(LoadTest, LaterSourcesOverrideEarlierKeyByKey) {
  const PrecedenceCase cases[] = {
      {"project theme only", "model = \"qwen3-coder\"\nmode = \"yolo\"\n", "theme = \"midnight\"\n", nullptr, nullptr,
       With([](Config& c) {
         c.Model = "qwen3-coder";
         c.Mode = "yolo";
         c.Theme = "midnight";
       })},
      {"project beats user", "theme = \"mono\"\nintro = false\n", "theme = \"midnight\"\n", nullptr, nullptr,
       With([](Config& c) {
         c.Theme = "midnight";
         c.Intro = false;
       })},
      {"rpc table merges per key", "[rpc]\nenabled = false\n", "[rpc]\nprivate = false\n", nullptr, nullptr,
       With([](Config& c) { c.RPC = {.Enabled = false, .Private = false}; })},
      {"env beats files", "api_url = \"https://user.example\"\n", "api_url = \"https://project.example\"\n",
       "not even a url", "0", With([](Config& c) {
         c.APIURL = "not even a url";
         c.Intro = false;
       })},
      {"empty env changes nothing", "api_url = \"https://user.example\"\n", nullptr, "", "",
       With([](Config& c) { c.APIURL = "https://user.example"; })},
      {"alias in a file", "model = \"dovrel-think\"\n", nullptr, nullptr, nullptr,
       With([](Config& c) { c.Model = "deepseek-reasoner"; })},
      {"alias from the project", "", "model = \"dovrel-pro\"\nnerd_font = true\n", nullptr, nullptr,
       With([](Config& c) {
         c.Model = "qwen3-coder";
         c.NerdFont = true;
       })},
      {"background picks the answers' palette", "background = \"light\"\n", nullptr, nullptr, nullptr,
       With([](Config& c) { c.Background = "light"; })},
      {"rendered one-shot answers", "render = true\n", nullptr, nullptr, nullptr,
       With([](Config& c) { c.Render = true; })},
      {"paste thresholds, the project's winning", "paste_chip_lines = 0\npaste_chip_chars = 500\n",
       "paste_chip_chars = 2000\n", nullptr, nullptr, With([](Config& c) {
         c.PasteChipLines = 0;
         c.PasteChipChars = 2000;
       })},
      {"unknown keys ignored", "colour = 3\n[extra]\nx = 1\n[rpc]\nother = \"x\"\n", nullptr, nullptr, nullptr,
       Default()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(userFile(), c.user);
    std::filesystem::remove_all(cwd() + "/.dovrel");
    if (c.project) write(projectFile(), c.project);
    testing::ScopedEnv api("DOVREL_API_URL",
                           c.api_env ? std::optional<std::string>(c.api_env) : std::nullopt);
    testing::ScopedEnv anim("DOVREL_NO_ANIM",
                            c.no_anim_env ? std::optional<std::string>(c.no_anim_env) : std::nullopt);
    auto loaded = Load(cwd());
    ASSERT_FALSE(loaded.err) << loaded.err->Message();
    EXPECT_EQ(loaded.cfg, c.want);
  }
}

TEST_F(LoadTest, AliasesTranslateOnlyExactNames) {
  const struct {
    const char* model;
    const char* want;
  } cases[] = {
      {"dovrel-flash", "deepseek-chat"},
      {"dovrel-think", "deepseek-reasoner"},
      {"dovrel-pro", "qwen3-coder"},
      {"deepseek-reasoner", "deepseek-reasoner"},  // ids are not mapped back
      {"dovrel-pro2", "dovrel-pro2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Config cfg = Default();
    cfg.Model = c.model;
    ApplyEnv(cfg);
    EXPECT_EQ(cfg.Model, c.want);
  }
}

struct FailureCase {
  const char* name;
  const char* user;
  const char* project;
  std::string want;  // "{user}" / "{project}" stand for the paths
};

TEST_F(LoadTest, FailuresNameTheFileAndTheCause) {
  const FailureCase cases[] = {
      {"syntax error", "model = \n", nullptr,
       "parse {user}: line 1, column 9: error while parsing key-value pair: expected value"},
      {"string expected", "model = 5\n", nullptr,
       "parse {user}: line 1, column 9: model: expected string, got integer"},
      {"boolean expected", "", "intro = \"no\"\n",
       "parse {project}: line 1, column 9: intro: expected boolean, got string"},
      {"rpc key type", "[rpc]\nenabled = 1\n", nullptr,
       "parse {user}: line 2, column 11: rpc.enabled: expected boolean, got integer"},
      {"rpc not a table", "rpc = true\n", nullptr, "parse {user}: line 1, column 7: rpc: expected table, got boolean"},
      {"invalid after alias", "model = \"Dovrel-Think\"\n", nullptr, "config: invalid model \"Dovrel-Think\""},
      {"unknown mode", "", "mode = \"auto\"\n", "config: unknown mode \"auto\" (available: [ask auto-edit yolo])"},
      {"empty url", "api_url = \"\"\n", nullptr, "config: api_url must not be empty"},
      {"unknown background", "background = \"Light\"\n", nullptr,
       "config: unknown background \"Light\" (available: [auto dark light])"},
      {"background type", "background = true\n", nullptr,
       "parse {user}: line 1, column 14: background: expected string, got boolean"},
      {"network limit type", "[network]\nidle_timeout = \"5m\"\n", nullptr,
       "parse {user}: line 2, column 16: network.idle_timeout: expected integer, got string"},
      {"network not a table", "", "network = 3\n",
       "parse {project}: line 1, column 11: network: expected table, got integer"},
      {"negative limit", "[network]\nconnect_timeout = -1\n", nullptr,
       "config: network.connect_timeout must not be negative"},
      {"negative paste threshold", "paste_chip_chars = -5\n", nullptr, "config: paste_chip_chars must not be negative"},
      {"paste threshold type", "paste_chip_lines = \"ten\"\n", nullptr,
       "parse {user}: line 1, column 20: paste_chip_lines: expected integer, got string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(userFile(), c.user);
    std::filesystem::remove_all(cwd() + "/.dovrel");
    if (c.project) write(projectFile(), c.project);
    std::string want = c.want;
    if (auto at = want.find("{user}"); at != std::string::npos) want.replace(at, 6, userFile());
    if (auto at = want.find("{project}"); at != std::string::npos) want.replace(at, 9, projectFile());
    auto loaded = Load(cwd());
    ASSERT_TRUE(loaded.err);
    EXPECT_EQ(loaded.err->Message().substr(0, want.size()), want) << loaded.err->Message();
  }
}

TEST_F(LoadTest, NetworkSettingsHaveDefaultsAndMergeKeyByKey) {
  const Network defaults = Default().Network;
  EXPECT_EQ(defaults.ConnectTimeout, 15);
  EXPECT_EQ(defaults.RequestTimeout, 60);
  EXPECT_EQ(defaults.IdleTimeout, 300);
  EXPECT_EQ(defaults.CAFile, "");
  write(userFile(), "[network]\nidle_timeout = 0\nca_file = \"/etc/corp.pem\"\n");
  write(projectFile(), "[network]\nrequest_timeout = 5\n");
  auto loaded = Load(cwd());
  ASSERT_FALSE(loaded.err) << loaded.err->Message();
  EXPECT_EQ(loaded.cfg.Network, (Network{.ConnectTimeout = 15, .RequestTimeout = 5, .IdleTimeout = 0,
                                         .CAFile = "/etc/corp.pem"}));
}

TEST_F(LoadTest, FailedLoadStillReturnsWhatWasMerged) {
  write(userFile(), "intro = false\nmode = \"auto\"\n");
  auto loaded = Load(cwd());
  ASSERT_TRUE(loaded.err);
  EXPECT_FALSE(loaded.cfg.Intro);  // usable by the /intro toggle despite the error
  EXPECT_EQ(loaded.cfg.Mode, "auto");
}

TEST_F(LoadTest, UnreadableProjectFileIsAParseError) {
  std::filesystem::create_directories(projectFile());  // a folder where the file should be
  auto loaded = Load(cwd());
  ASSERT_TRUE(loaded.err);
  EXPECT_EQ(loaded.err->Message(),
            "parse " + projectFile() + ": read " + projectFile() + ": is a directory");
}

TEST_F(LoadTest, UncreatableUserFolderIsAnInitError) {
  write(home() + "/.dovrel", "a file, not a folder");
  auto loaded = Load(cwd());
  ASSERT_TRUE(loaded.err);
  EXPECT_EQ(loaded.err->Message().rfind("init config: ", 0), 0u) << loaded.err->Message();
  EXPECT_EQ(loaded.cfg, Default());
}

TEST_F(LoadTest, PathsAreBelowHomeAndWorkingFolder) {
  EXPECT_EQ(UserDir().value(), home() + "/.dovrel");
  EXPECT_EQ(UserPath().value(), userFile());
  EXPECT_EQ(ProjectDir(cwd()), cwd() + "/.dovrel");
  EXPECT_EQ(ProjectPath(cwd()), projectFile());
}

}  // namespace
}  // namespace dovrel::config
