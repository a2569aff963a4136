/*
 * Loads settings in a temporary home and working folder and compares the result with what the
 * files and variables should give. A load lays the user file, the project file and then the
 * environment over the built-in values key by key, translates model aliases and checks the values.
 * The result carries the merged settings next to an optional error, so cfg can be read even when
 * err is set. Tests driven by rows rewrite the files before each load, as the rows share one home.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "config/build.hpp"
#include "config/config.hpp"
#include "config/internal.hpp"
#include "support/temp_home.hpp"

namespace dovrel::config {
namespace {

using LoadTest = testing::TempHomeTest;

// With nothing on disk, Load creates the folder and the file itself, open to the owner alone, and
// reports the built-in values. The active values in the template have to agree with Default(), or
// reading the file would give other settings.
TEST_F(LoadTest, FirstRunWritesTemplateOwnerOnlyAndYieldsDefaults) {
  auto loaded = Load(Cwd());
  // The streamed message is evaluated only when the assertion fails, so err is dereferenced only
  // when it is set.
  ASSERT_FALSE(loaded.err) << loaded.err->Message();
  EXPECT_EQ(loaded.cfg, Default());
  EXPECT_EQ(Read(UserFile()), kConfigTemplate);
  EXPECT_EQ(Mode(Home() + "/.dovrel"), 0700u);
  EXPECT_EQ(Mode(UserFile()), 0600u);
}

TEST_F(LoadTest, TemplateHasTwentySixTerminatedLines) {
  EXPECT_EQ(std::count(kConfigTemplate.begin(), kConfigTemplate.end(), '\n'), 26);
  EXPECT_EQ(kConfigTemplate.back(), '\n');
  // The commented example must stay a comment, so the built-in URL is used.
  EXPECT_NE(kConfigTemplate.find("\n# api_url = \"https://"), std::string_view::npos);
  EXPECT_EQ(kConfigTemplate.find("\napi_url"), std::string_view::npos);
}

// Other tests compare with Default() itself and would follow a changed built-in value without
// notice; the literals here make such a change show.
TEST_F(LoadTest, DefaultsMatchTheBuiltInValues) {
  Config d = Default();
  EXPECT_EQ(d.api_url, kDefaultApiUrl);
  EXPECT_EQ(d.model, "deepseek-chat");
  EXPECT_EQ(d.theme, "dovrel");
  EXPECT_EQ(d.mode, "ask");
  EXPECT_TRUE(d.intro);
  EXPECT_FALSE(d.nerd_font);
  EXPECT_TRUE(d.rpc.enabled);
  EXPECT_TRUE(d.rpc.is_private);
}

TEST_F(LoadTest, ExistingUserFileIsNotRewritten) {
  Write(UserFile(), "theme = \"mono\"\n");
  auto loaded = Load(Cwd());
  ASSERT_FALSE(loaded.err);
  EXPECT_EQ(Read(UserFile()), "theme = \"mono\"\n");
  EXPECT_EQ(loaded.cfg.theme, "mono");
}

// In the two environment fields nullptr means the variable is not set, while "" means it is set
// but empty. want is the whole configuration, so a key that changes by accident fails the row too.
struct PrecedenceCase {
  const char* name;
  const char* user;
  const char* project;  // nullptr: no project file
  const char* api_env;
  const char* no_anim_env;
  Config want;
};

// Starts from the built-in values so that a row names just what differs; a new setting with a
// default then needs no change in the rows.
Config With(auto change) {
  Config c = Default();
  change(c);
  return c;
}

// Merging goes key by key inside tables as well: the user's rpc.enabled = false and the project's
// rpc.private = false both hold afterwards. DOVREL_NO_ANIM turns the intro off even for "0", and
// the address from the environment is taken although it is not a URL.
TEST_F(LoadTest, LaterSourcesOverrideEarlierKeyByKey) {
  const PrecedenceCase cases[] = {
      {"project theme only", "model = \"qwen3-coder\"\nmode = \"yolo\"\n", "theme = \"midnight\"\n", nullptr, nullptr,
       With([](Config& c) {
         c.model = "qwen3-coder";
         c.mode = "yolo";
         c.theme = "midnight";
       })},
      {"project beats user", "theme = \"mono\"\nintro = false\n", "theme = \"midnight\"\n", nullptr, nullptr,
       With([](Config& c) {
         c.theme = "midnight";
         c.intro = false;
       })},
      {"rpc table merges per key", "[rpc]\nenabled = false\n", "[rpc]\nprivate = false\n", nullptr, nullptr,
       With([](Config& c) { c.rpc = {.enabled = false, .is_private = false}; })},
      {"env beats files", "api_url = \"https://user.example\"\n", "api_url = \"https://project.example\"\n",
       "not even a url", "0", With([](Config& c) {
         c.api_url = "not even a url";
         c.intro = false;
       })},
      {"empty env changes nothing", "api_url = \"https://user.example\"\n", nullptr, "", "",
       With([](Config& c) { c.api_url = "https://user.example"; })},
      {"alias in a file", "model = \"dovrel-think\"\n", nullptr, nullptr, nullptr,
       With([](Config& c) { c.model = "deepseek-reasoner"; })},
      {"alias from the project", "", "model = \"dovrel-pro\"\nnerd_font = true\n", nullptr, nullptr,
       With([](Config& c) {
         c.model = "qwen3-coder";
         c.nerd_font = true;
       })},
      {"background picks the answers' palette", "background = \"light\"\n", nullptr, nullptr, nullptr,
       With([](Config& c) { c.background = "light"; })},
      {"rendered one-shot answers", "render = true\n", nullptr, nullptr, nullptr,
       With([](Config& c) { c.render = true; })},
      {"paste thresholds, the project's winning", "paste_chip_lines = 0\npaste_chip_chars = 500\n",
       "paste_chip_chars = 2000\n", nullptr, nullptr, With([](Config& c) {
         c.paste_chip_lines = 0;
         c.paste_chip_chars = 2000;
       })},
      {"unknown keys ignored", "colour = 3\n[extra]\nx = 1\n[rpc]\nother = \"x\"\n", nullptr, nullptr, nullptr,
       Default()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(UserFile(), c.user);
    // Rows without a project file depend on this: the file from the row before would still be
    // there and would be merged.
    std::filesystem::remove_all(Cwd() + "/.dovrel");
    if (c.project) Write(ProjectFile(), c.project);
    // std::string must not be built from a null pointer, hence the test before the conversion.
    // Both guards live to the end of the loop body, so they are still in place during Load.
    testing::ScopedEnv api("DOVREL_API_URL", c.api_env ? std::optional<std::string>(c.api_env) : std::nullopt);
    testing::ScopedEnv anim("DOVREL_NO_ANIM", c.no_anim_env ? std::optional<std::string>(c.no_anim_env) : std::nullopt);
    auto loaded = Load(Cwd());
    ASSERT_FALSE(loaded.err) << loaded.err->Message();
    EXPECT_EQ(loaded.cfg, c.want);
  }
}

// Calls ApplyEnv directly, as that step translates the aliases. The whole name has to match:
// dovrel-pro becomes qwen3-coder, but dovrel-pro2 stays as it is.
TEST_F(LoadTest, AliasesTranslateOnlyExactNames) {
  const struct {
    const char* model;
    const char* want;
  } cases[] = {
      {"dovrel-flash", "deepseek-chat"}, {"dovrel-think", "deepseek-reasoner"},
      {"dovrel-pro", "qwen3-coder"},     {"deepseek-reasoner", "deepseek-reasoner"},  // ids are not mapped back
      {"dovrel-pro2", "dovrel-pro2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Config cfg = Default();
    cfg.model = c.model;
    ApplyEnv(cfg);
    EXPECT_EQ(cfg.model, c.want);
  }
}

struct FailureCase {
  const char* name;
  const char* user;
  const char* project;
  std::string want;  // "{user}" / "{project}" stand for the paths
};

// Bad syntax and wrong types name the file, line and column; checks on the merged values start
// with config: and name no file. Columns count characters from 1: in the comment with café, é
// takes two bytes but one column, so the stray byte is at column 8, not 9. Dovrel-Think does not
// match the alias because of its capitals, so the name is refused as it was typed.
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
      {"negative paste threshold", "paste_chip_chars = -5\n", nullptr, "config: paste_chip_chars must not be negative"},
      {"paste threshold type", "paste_chip_lines = \"ten\"\n", nullptr,
       "parse {user}: line 1, column 20: paste_chip_lines: expected integer, got string"},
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
      {"limit that would overflow as milliseconds", "[network]\nidle_timeout = 9300000000\n", nullptr,
       "config: network.idle_timeout must be at most 31536000 (a year in seconds)"},
      {"largest integer as a limit", "", "[network]\nrequest_timeout = 9223372036854775807\n",
       "config: network.request_timeout must be at most 31536000 (a year in seconds)"},
      {"two bytes that are not UTF-8", "\xCE\xCE\x88", nullptr, "parse {user}: line 1, column 1: invalid UTF-8"},
      {"bad UTF-8 after good lines", "", "theme = \"mono\"\n# caf\xC3\xA9 \xFF\n",
       "parse {project}: line 2, column 8: invalid UTF-8"},
      // toml++ reaches __builtin_unreachable classifying these as white space or not.
      {"a non-ASCII character between tokens", "theme = \xC3\xA9\n", nullptr,
       "parse {user}: line 1, column 9: unexpected character U+00E9"},
      {"U+FEFD first", "\xEF\xBB\xBD  \"t\"m = h", nullptr,
       "parse {user}: line 1, column 1: unexpected character U+FEFD"},
      {"after a line-ending backslash", "x = \"\"\"a \\\n   \xC3\xA9\"\"\"\n", nullptr,
       "parse {user}: line 1, column 10: a non-ASCII character right after a line-ending backslash"},
      {"a backslash before a non-ASCII character", "x = \"\"\"mo\\\\\\\xEF\xBB\xBB\"\"\"\n", nullptr,
       "parse {user}: line 1, column 12: a non-ASCII character after a backslash"},
      {"a quote inside a bad value", "m=6.'~\xEF\xB6\xBF\n", nullptr,
       "parse {user}: line 1, column 7: unexpected character U+FDBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(UserFile(), c.user);
    std::filesystem::remove_all(Cwd() + "/.dovrel");
    if (c.project) Write(ProjectFile(), c.project);
    std::string want = c.want;
    // 6 and 9 are the lengths of the two marks. Just the first occurrence is replaced, so a row
    // can use each mark once.
    if (auto at = want.find("{user}"); at != std::string::npos) want.replace(at, 6, UserFile());
    if (auto at = want.find("{project}"); at != std::string::npos) want.replace(at, 9, ProjectFile());
    auto loaded = Load(Cwd());
    ASSERT_TRUE(loaded.err);
    // Only the first want.size() characters are compared, which lets a row stop before the end of
    // the parser's own wording; a mismatch prints the full message.
    EXPECT_EQ(loaded.err->Message().substr(0, want.size()), want) << loaded.err->Message();
  }
}

// The counterpart of the refusals above: non-ASCII characters are accepted inside comments,
// strings and quoted keys. U+FEFD, refused as the first character of a file, passes here in a
// comment, and the bytes of é reach ca_file unchanged.
TEST_F(LoadTest, NonASCIITextInStringsAndCommentsStillLoads) {
  Write(UserFile(),
        "# caf\xC3\xA9 \xEF\xBB\xBD\n"
        "theme = \"mono\" # \xC3\xBC\n"
        "note = \"\"\"line \xC3\xA9\n  \\\"\\u00e9\"\"\"\n"
        "other = '\xC3\xA9'\n"
        "more = '''\xC3\xA9\n'''\n"
        "\"k\xC3\xA9y\" = \"\\\"\xC3\xA9\"\n"
        "[network]\nca_file = \"/home/jos\xC3\xA9/ca.pem\"\n");
  auto loaded = Load(Cwd());
  ASSERT_FALSE(loaded.err) << loaded.err->Message();
  EXPECT_EQ(loaded.cfg.theme, "mono");
  EXPECT_EQ(loaded.cfg.network.ca_file, "/home/jos\xC3\xA9/ca.pem");
}

// Each field of the merged result shows its source: 15 is the default, 5 comes from the project,
// and 0 and the path come from the user. Zero is a valid limit and must replace the default 300
// rather than count as unset.
TEST_F(LoadTest, NetworkSettingsHaveDefaultsAndMergeKeyByKey) {
  const Network defaults = Default().network;
  EXPECT_EQ(defaults.connect_timeout, 15);
  EXPECT_EQ(defaults.request_timeout, 60);
  EXPECT_EQ(defaults.idle_timeout, 300);
  EXPECT_EQ(defaults.ca_file, "");
  Write(UserFile(), "[network]\nidle_timeout = 0\nca_file = \"/etc/corp.pem\"\n");
  Write(ProjectFile(), "[network]\nrequest_timeout = 5\n");
  auto loaded = Load(Cwd());
  ASSERT_FALSE(loaded.err) << loaded.err->Message();
  EXPECT_EQ(loaded.cfg.network,
            (Network{.connect_timeout = 15, .request_timeout = 5, .idle_timeout = 0, .ca_file = "/etc/corp.pem"}));
}

// The mode is checked after merging, so cfg holds both the good intro value and the refused auto.
// Callers must look at err before they rely on a value.
TEST_F(LoadTest, FailedLoadStillReturnsWhatWasMerged) {
  Write(UserFile(), "intro = false\nmode = \"auto\"\n");
  auto loaded = Load(Cwd());
  ASSERT_TRUE(loaded.err);
  EXPECT_FALSE(loaded.cfg.intro);  // usable by the /intro toggle despite the error
  EXPECT_EQ(loaded.cfg.mode, "auto");
}

TEST_F(LoadTest, UnreadableProjectFileIsAParseError) {
  std::filesystem::create_directories(ProjectFile());  // a folder where the file should be
  auto loaded = Load(Cwd());
  ASSERT_TRUE(loaded.err);
  // The path appears twice because the read error, which already names the file, is wrapped in the
  // parse error.
  EXPECT_EQ(loaded.err->Message(), "parse " + ProjectFile() + ": read " + ProjectFile() + ": is a directory");
}

// A user folder that cannot be created is reported in unsaved and not in err, so a caller can
// carry on with the built-in values. rfind at position 0 tests for a prefix, leaving the cause
// after it open.
TEST_F(LoadTest, AnUncreatableUserFolderLoadsWithoutItAndSaysWhy) {
  Write(Home() + "/.dovrel", "a file, not a folder");
  auto loaded = Load(Cwd());
  ASSERT_FALSE(loaded.err) << loaded.err->Message();
  ASSERT_TRUE(loaded.unsaved);
  EXPECT_EQ(loaded.unsaved->Message().rfind("init config: ", 0), 0u) << loaded.unsaved->Message();
  EXPECT_EQ(loaded.cfg, Default());
}

TEST_F(LoadTest, PathsAreBelowHomeAndWorkingFolder) {
  EXPECT_EQ(UserDir().value(), Home() + "/.dovrel");
  EXPECT_EQ(UserPath().value(), UserFile());
  EXPECT_EQ(ProjectDir(Cwd()), Cwd() + "/.dovrel");
  EXPECT_EQ(ProjectPath(Cwd()), ProjectFile());
}

}  // namespace
}  // namespace dovrel::config
