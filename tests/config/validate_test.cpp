/*
 * Checks the rules for a model id and for a whole Config. MatchesModelPattern is tried with bare
 * strings; Validate gets a default Config with a few fields changed and answers with the first
 * rule broken, in the order model, mode, URL. Expected messages are compared in full, so a change
 * of wording shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/config.hpp"
#include "config/internal.hpp"

namespace dovrel::config {
namespace {

TEST(ModelPatternTest, AcceptsOnlyLowerCaseIdsOfTwoToSixtyFourCharacters) {
  // An id cannot start with '-' or '.', though both are fine later on. The length limits are
  // inclusive: one 'a' and 63 'b' make 64 and pass, one more makes 65 and fails.
  const struct {
    std::string model;
    bool ok;
  } cases[] = {
      {"deepseek-chat", true},
      {"qwen/qwen3-coder_v1.5", true},
      {"7b", true},
      {"ab", true},
      {"a", false},
      {"", false},
      {"Deepseek", false},
      {"deepseek-Chat", false},
      {"-chat", false},
      {".chat", false},
      {"deep seek", false},
      {"deep:seek", false},
      {"a" + std::string(63, 'b'), true},
      {"a" + std::string(64, 'b'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(MatchesModelPattern(c.model), c.ok);
  }
}

TEST(ValidateTest, ReportsTheFirstBrokenRuleOnly) {
  const struct {
    const char* name;
    Config cfg;
    const char* want;  // nullptr: valid
  } cases[] = {
      {"defaults", Default(), nullptr},
      {"upper-case model",
       [] {
         Config c = Default();
         c.model = "DeepSeek";
         // Broken too, but must not show in the message, since the model is checked first.
         c.mode = "bad";
         return c;
       }(),
       "config: invalid model \"DeepSeek\""},
      {"one-character model",
       [] {
         Config c = Default();
         c.model = "x";
         return c;
       }(),
       "config: invalid model \"x\""},
      {"runaway model is cut in the message",
       [] {
         Config c = Default();
         // Ten MiB of text: quoting it whole would put all of it in the message.
         c.model = std::string(10 << 20, 'M');
         return c;
       }(),
       "config: invalid model \"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM…\""},
      {"unknown mode before empty url",
       [] {
         Config c = Default();
         c.mode = "auto";
         c.apiurl = "";
         return c;
       }(),
       "config: unknown mode \"auto\" (available: [ask auto-edit yolo])"},
      {"empty url",
       [] {
         Config c = Default();
         c.apiurl = "";
         return c;
       }(),
       "config: api_url must not be empty"},
      {"url form is not examined",
       [] {
         Config c = Default();
         c.apiurl = "not a url";
         c.mode = "auto-edit";
         return c;
       }(),
       nullptr},
      {"unknown theme is not this step's business",
       [] {
         Config c = Default();
         c.theme = "Midnight";
         return c;
       }(),
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Validate(c.cfg);
    if (c.want == nullptr) {
      EXPECT_TRUE(r) << r.error().Message();
    } else {
      // Has to be fatal: the next line reads error(), which is there only on failure.
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().Message(), c.want);
    }
  }
}

}  // namespace
}  // namespace dovrel::config
