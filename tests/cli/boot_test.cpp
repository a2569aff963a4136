/*
 * Exercises the checks made at start-up against a fake HTTP service and temporary folders. The
 * BootSteps tests build the steps from a client, a shared account and an Env, run them through
 * intro::RunSteps and compare the status and value of each; what the steps stored in the account
 * is looked at afterwards. HostOf, Dotted, CountSkills and CheckUplink are also called on their
 * own, so their edge cases need no full run.
 */
#include "cli/boot.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_test_support.hpp"

namespace dovrel::cli {
namespace {

namespace fs = std::filesystem;
using intro::Status;
using intro::StatusFail;
using intro::StatusOK;
using intro::StatusSkip;
using intro::StatusWarn;
using testing::Reply;

TEST(HostOf, KeepsThePortAndFallsBackToTheText) {
  struct Case {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://api.dovrel.dev", "api.dovrel.dev"},
      {"https://api.dovrel.dev/v1///", "api.dovrel.dev"},
      {"http://127.0.0.1:8080/", "127.0.0.1:8080"},
      {"http://user:pw@host.example:9/x", "host.example:9"},
      {"http://[::1]:7000", "[::1]:7000"},
      {"api.dovrel.dev", "api.dovrel.dev"},
      {"http://", "http://"},
      {"not a url", "not a url"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(HostOf(c.url), c.host);
  }
}

// "syncing skills" has 14 characters, so 36 - 14 = 22 dots follow. At 33 characters exactly 3 are
// left; from 34 on the minimum of 3 makes the line longer than 36.
TEST(Dotted, FillsThirtySixColumnsWithAtLeastThreeDots) {
  struct Case {
    std::string label;
    size_t dots;
  } cases[] = {
      {"", 36},
      {"syncing skills", 22},
      {std::string(33, 'x'), 3},
      {std::string(34, 'x'), 3},
      {std::string(40, 'x'), 3},
      {"·····", 31},  // counted in characters, not bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string d = intro::Dotted(c.label);
    ASSERT_TRUE(d.starts_with(c.label));
    EXPECT_EQ(d.substr(c.label.size()), std::string(c.dots, '.'));
  }
}

class CountSkillsTest : public dovrel::testing::TempHomeTest {
 protected:
  void Skill(const fs::path& dir) { Write((dir / "SKILL.md").string(), "# skill\n"); }
  fs::path ProjectSkills() const { return fs::path(Cwd()) / ".dovrel" / "skills"; }
  fs::path UserSkills() const { return fs::path(Home()) / ".dovrel" / "skills"; }
};

TEST_F(CountSkillsTest, CountsRealFoldersHoldingSkillMdInBothPlaces) {
  EXPECT_EQ(CountSkills(Cwd()), 0);  // neither folder exists

  Skill(ProjectSkills() / "review");
  Skill(ProjectSkills() / "deploy");
  Skill(UserSkills() / "notes");
  fs::create_directories(ProjectSkills() / "empty");                  // no SKILL.md
  Write((ProjectSkills() / "SKILL.md").string(), "loose\n");          // a file, not a folder
  fs::create_directories(UserSkills() / "wrong" / "SKILL.md" / "x");  // SKILL.md is a folder: still "exists"
  fs::create_directory_symlink(ProjectSkills() / "review", UserSkills() / "linked");

  // The four are review, deploy, notes and wrong. The folder without SKILL.md, the loose file and
  // the symbolic link do not count.
  EXPECT_EQ(CountSkills(Cwd()), 4);
}

TEST_F(CountSkillsTest, AnUnlistableFolderAddsNothing) {
  Skill(UserSkills() / "notes");
  // The project's place cannot be listed, yet the user's skill is still counted.
  Write(ProjectSkills().string(), "a file where the folder should be\n");
  EXPECT_EQ(CountSkills(Cwd()), 1);
}

struct Line {
  Status status;
  std::string value;
};

class BootStepsTest : public testing::ServiceTest {
 protected:
  // Also checks the labels and their order, because the tests pick out results by position.
  std::vector<Line> Run(const Env& e) {
    auto steps = BootSteps(client_, acct_, e);
    std::vector<std::string> labels;
    for (const auto& s : steps) labels.push_back(s.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"establishing secure uplink", "authenticating operator",
                                                "loading neural cores", "syncing skills", "discord presence"}));
    std::vector<Line> out;
    for (const auto& r : intro::RunSteps(ctx_, steps)) out.push_back({r.status, r.value});
    return out;
  }

  void Expect(const std::vector<Line>& got, const std::vector<Line>& want) {
    // A failed ASSERT leaves just this helper, not the calling test, but it keeps the loop from
    // reading past the end of "want".
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].status, want[i].status);
      EXPECT_EQ(got[i].value, want[i].value);
    }
  }

  std::string Host() const { return HostOf(svc_.URL()); }
  // Shared with the steps, so a test can read what they stored after Run has returned.
  std::shared_ptr<Account> acct_ = std::make_shared<Account>();
};

TEST_F(BootStepsTest, SignedInShowsTheAccountAndTheUsableModels) {
  SignIn();
  ServeAccount();
  svc_.Handle("GET", "/v1/health", Reply(200, "{}"));
  Write(Cwd() + "/.dovrel/skills/review/SKILL.md", "x");

  // The catalogue holds 4 models, as checked below, but the line names just the two usable ones.
  // The skill file written above gives "1 loaded".
  Expect(Run(ServiceEnv()), {{StatusOK, Host()},
                             {StatusOK, "@ada (PRO)"},
                             {StatusOK, "deepseek-chat · kimi-k2"},
                             {StatusOK, "1 loaded"},
                             {StatusSkip, "standby"}});
  EXPECT_TRUE(acct_->Ok());
  EXPECT_EQ(acct_->usage.credits_total, 5000);
  EXPECT_EQ(acct_->models.size(), 4u);

  // The probe goes to /v1/health once, despite the configured trailing "/",
  // and carries no credentials.
  int probes = 0;
  for (const auto& r : svc_.Seen()) {
    if (r.path != "/v1/health") continue;
    ++probes;
    EXPECT_EQ(r.Header("Authorization"), "<absent>");
  }
  EXPECT_EQ(probes, 1);
}

TEST_F(BootStepsTest, NotSignedInIsAGuestAndTheCatalogueWaits) {
  svc_.Handle("GET", "/v1/health", Reply(404, ""));  // any answer below 500 is reachable
  Env e = ServiceEnv();
  e.cfg.rpc.enabled = false;

  // Without a sign-in the model step is skipped rather than failed, and switching rpc off turns
  // "standby" into "disabled".
  Expect(Run(e), {{StatusOK, Host()},
                  {StatusWarn, "guest · login required"},
                  {StatusSkip, "after login"},
                  {StatusOK, "0 loaded"},
                  {StatusSkip, "disabled"}});
  ASSERT_TRUE(acct_->err.has_value());
  EXPECT_TRUE(acct_->err->Is(client::ErrNotLoggedIn));
}

// The lines stay short while details go to the account: a 500 from /v1/me shows as "unavailable",
// and the service's own message is kept in acct_->err. The single model is not allowed, so no name
// is left to show.
TEST_F(BootStepsTest, TroubleBecomesTagsAndShortValues) {
  SignIn();
  svc_.Handle("GET", "/v1/health", Reply(502, ""));
  svc_.Handle("GET", "/v1/me", Reply(500, R"({"error":{"code":"boom","message":"account store down"}})"));
  svc_.Handle("GET", "/v1/models", Reply(200, R"([{"alias":"m","allowed":false,"available":true}])"));

  auto lines = Run(ServiceEnv());
  EXPECT_EQ(lines[0].status, StatusWarn);
  EXPECT_EQ(lines[0].value, Host() + " · HTTP 502");
  EXPECT_EQ(lines[1].status, StatusWarn);
  EXPECT_EQ(lines[1].value, "unavailable");
  EXPECT_EQ(lines[2].status, StatusOK);  // nothing usable: OK with an empty value
  EXPECT_EQ(lines[2].value, "");
  ASSERT_TRUE(acct_->err.has_value());
  EXPECT_EQ(acct_->err->Message(), "account store down");
}

// The request itself succeeds, so err stays empty although the account is unusable. Code that
// looks at err alone would miss this; Ok() tells.
TEST_F(BootStepsTest, AnAccountWithoutIdIsUnavailable) {
  SignIn();
  svc_.Handle("GET", "/v1/me", Reply(200, R"({"handle":"ada"})"));
  auto lines = Run(ServiceEnv());
  EXPECT_EQ(lines[1].status, StatusWarn);
  EXPECT_EQ(lines[1].value, "unavailable");
  EXPECT_FALSE(acct_->err.has_value());
  EXPECT_FALSE(acct_->Ok());
}

TEST_F(BootStepsTest, ServiceTextIsNeutralised) {
  SignIn();
  svc_.Handle("GET", "/v1/me", Reply(200, R"({"id":"u1","handle":"a\u001b[31mda","plan":{"name":"p\u0007ro"}})"));
  svc_.Handle("GET", "/v1/models", Reply(200, R"([{"alias":"x\u001b]0;t\u0007","allowed":true,"available":true}])"));
  auto lines = Run(ServiceEnv());
  EXPECT_EQ(lines[1].value, "@a␛[31mda (P␇RO)");
  EXPECT_EQ(lines[2].value, "x␛]0;t␇");
}

TEST(CheckUplink, UnreachableMalformedAndSlow) {
  const Context bg = Context::Background();
  {
    // Started to obtain a real address and then stopped, so nothing answers there.
    testing::FakeService gone;
    const std::string url = gone.URL();
    gone.Stop();
    auto r = CheckUplink(bg, url + "///");
    EXPECT_EQ(r.status, StatusWarn);
    EXPECT_EQ(r.value, HostOf(url) + " · offline");
  }
  {
    // The space makes the address malformed. That is a Fail, whereas an unreachable service is a
    // Warn.
    auto r = CheckUplink(bg, "http://bad host:99");
    EXPECT_EQ(r.status, StatusFail);
    EXPECT_EQ(r.value, "invalid api_url");
  }
  {
    // The step's context ends a probe the service never answers.
    testing::FakeService slow;
    CancelScope hold(bg);
    slow.Handle("GET", "/v1/health", [ctx = hold.Context()](const httplib::Request&, httplib::Response& res) {
      // Waits until hold is cancelled; the ten seconds keep the handler from blocking for good.
      // The probe's own limit of 200 ms runs out long before.
      ctx.WaitFor(std::chrono::seconds(10));
      res.status = 200;
    });
    CancelScope limit(bg, std::chrono::milliseconds(200));
    auto r = CheckUplink(limit.Context(), slow.URL());
    hold.Cancel();  // let the handler finish so the service can stop
    EXPECT_EQ(r.status, StatusWarn);
    EXPECT_EQ(r.value, HostOf(slow.URL()) + " · offline");
  }
}

}  // namespace
}  // namespace dovrel::cli
