/*
 * Tests signing in from the terminal, with its small text helpers, against a loopback service and
 * an in-memory token store. DeviceLogin asks for a device code, shows it with the address to open,
 * then polls the token address until it gets a token pair or another outcome ends the wait. The
 * pair is stored first and the account is fetched afterwards, so the two steps can fail
 * separately. The tests read the result from three places: the returned outcome, the captured
 * output and the request counts of the service.
 */
#include "cli/login.hpp"

#include <gtest/gtest.h>

#include "cli_test_support.hpp"

namespace dovrel::cli {
namespace {

using namespace std::chrono_literals;
using testing::Pair;
using testing::Reply;

// Fractions are cut off, not rounded: 299.5 becomes 299 seconds, which is 4 minutes and 59
// seconds. Only the seconds are padded to two digits, and a time already past shows as 0:00.
TEST(FormatRemaining, WholeMinutesAndTruncatedSeconds) {
  struct Case {
    double seconds;
    const char* want;
  } cases[] = {{299.5, "4:59"}, {61, "1:01"},   {60, "1:00"}, {59.99, "0:59"},
               {0.4, "0:00"},   {600, "10:00"}, {-3, "0:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FormatRemaining(std::chrono::duration<double>(c.seconds)), c.want);
  }
}

// Counts UTF-8 characters, not bytes: "äö" is four bytes but gets a single space. No space follows
// the last character.
TEST(SpacedCode, OneSpaceBetweenCharacters) {
  EXPECT_EQ(SpacedCode("WDJB-MJHT"), "W D J B - M J H T");
  EXPECT_EQ(SpacedCode("äö"), "ä ö");
  EXPECT_EQ(SpacedCode("A"), "A");
  EXPECT_EQ(SpacedCode(""), "");
}

class SessionViewTest : public testing::ServiceTest {};

// An account counts as signed in when it has an id and carries no error. The test takes away one
// condition at a time; the handle stays set in `a` throughout, so an empty handle in the view
// comes from that check.
TEST_F(SessionViewTest, AccountFieldsOnlyWhenSignedIn) {
  const Env e = ServiceEnv();
  Account a;
  a.me.id = "u1";
  a.me.handle = "ada";
  a.me.plan.name = "Pro";
  a.usage.credits_used = 12;
  a.usage.credits_total = 50;

  ui::Welcome w = SessionView(false, e, a);
  EXPECT_EQ(w.version, "0.3.1");
  EXPECT_EQ(w.handle, "ada");
  EXPECT_EQ(w.plan, "Pro");
  EXPECT_EQ(w.credits_used, 12);
  EXPECT_EQ(w.credits_total, 50);
  EXPECT_EQ(w.model, e.cfg.model);
  EXPECT_EQ(w.cwd, e.cwd);
  EXPECT_FALSE(w.online);

  a.me.id.clear();  // no id: not an account
  w = SessionView(true, e, a);
  EXPECT_EQ(w.handle, "");
  EXPECT_EQ(w.plan, "");
  EXPECT_EQ(w.credits_total, 0);
  EXPECT_TRUE(w.online);

  // The id is put back so that the error alone is what hides the account.
  a.me.id = "u1";
  a.err = client::ErrNotLoggedIn;
  EXPECT_EQ(SessionView(true, e, a).handle, "");
}

class DeviceLoginTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A launcher that cannot start keeps the tests from opening a real browser, and the sign-in
    // has to go on without one.
    SetEnv("BROWSER", "/nonexistent/launcher");
    svc_.Handle("GET", "/v1/me", Reply(200, testing::kMe));
  }

  // Both numbers are in seconds. The doubled braces are fmt's way of writing a literal brace, and
  // {0} puts the service's own address into both links.
  void ServeStart(int expires, int interval) {
    svc_.Handle("POST", "/v1/auth/device",
                Reply(200, fmt::format(R"({{"device_code":"dev-1","user_code":"WDJB-MJHT",
                    "verification_uri":"{0}/device","verification_uri_complete":"{0}/device?code=WDJB-MJHT",
                    "expires_in":{1},"interval":{2}}})",
                                       svc_.URL(), expires, interval)));
  }

  /// Runs the sign-in; returns its outcome and what it printed.
  std::pair<Result<>, std::string> Login() {
    ::testing::internal::CaptureStdout();
    Result<> r = DeviceLogin(ctx_, *client_, ServiceEnv());
    return {r, ::testing::internal::GetCapturedStdout()};
  }
};

TEST_F(DeviceLoginTest, ApprovalStoresThePairAndPrintsTheConnectedLine) {
  ServeStart(600, 1);
  int polls = 0;
  // The first poll is told to wait and the second gets the pair. "Pending" is known by its error
  // code, not by status 400, which also comes with answers that end the sign-in.
  svc_.Handle("POST", "/v1/auth/token", [&polls](const httplib::Request&, httplib::Response& res) {
    if (++polls < 2) {
      res.status = 400;
      res.set_content(R"({"error":{"code":"authorization_pending","message":"waiting"}})", "application/json");
      return;
    }
    res.set_content(api::Encode(Pair("acc-9", "ref-9", 1h)), "application/json");
  });

  const auto begin = Clock::now();
  auto [r, out] = Login();
  ASSERT_TRUE(r) << r.error().Message();
  // The first poll comes one interval after the start, not at once, so two polls take at least two
  // seconds.
  EXPECT_GE(Clock::now() - begin, 2s);  // polls at 1 s and 2 s
  EXPECT_EQ(polls, 2);
  ASSERT_TRUE(store_->Stored().has_value());
  EXPECT_EQ(store_->Stored()->refresh_token, "ref-9");

  EXPECT_NE(out.find("connect your terminal"), std::string::npos) << out;
  EXPECT_NE(out.find("1. open  " + svc_.URL() + "/device"), std::string::npos) << out;
  EXPECT_NE(out.find("2. enter the code"), std::string::npos) << out;
  EXPECT_NE(out.find("      W D J B - M J H T"), std::string::npos) << out;
  EXPECT_NE(out.find("╭"), std::string::npos) << out;
  EXPECT_EQ(out.find("browser opened"), std::string::npos) << out;  // the launcher did not start
  // Output is not a terminal: no waiting line, no erase sequences.
  EXPECT_EQ(out.find("waiting for approval"), std::string::npos) << out;
  EXPECT_EQ(out.find('\r'), std::string::npos) << out;
  // The handle gets an "@" and the plan name "Pro" is shown in capitals.
  EXPECT_TRUE(out.ends_with("  ✓ connected as @ada · PRO\n\n")) << out;
}

TEST_F(DeviceLoginTest, EveryOtherAnswerEndsTheSignInWithTheServiceMessage) {
  ServeStart(600, 0);  // an interval below 1 polls once a second
  svc_.Handle("POST", "/v1/auth/token",
              Reply(400, R"({"error":{"code":"slow_down","message":"polling too fast, slow down"}})"));
  const auto begin = Clock::now();
  auto [r, out] = Login();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "polling too fast, slow down");
  EXPECT_GE(Clock::now() - begin, 1s);
  // Exactly one poll: an error code other than authorization_pending is final, even one that asks
  // for slower polling.
  EXPECT_EQ(svc_.Count("/v1/auth/token"), 1);
  EXPECT_EQ(out.find("connected"), std::string::npos);
  EXPECT_FALSE(store_->Stored().has_value());
}

// With an interval of 5 seconds the expiry is noticed before a first poll is due, so the token
// address sees no request.
TEST_F(DeviceLoginTest, AZeroLifetimeExpiresAtTheFirstTickWithoutPolling) {
  ServeStart(0, 5);
  auto [r, out] = Login();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "login code expired, run dovrel login again");
  EXPECT_EQ(svc_.Count("/v1/auth/token"), 0);
}

// The refusal comes back as the returned error only; there is no code to show yet.
TEST_F(DeviceLoginTest, ARefusedStartPrintsNothing) {
  svc_.Handle("POST", "/v1/auth/device", Reply(503, R"({"error":{"code":"down","message":"sign-in is down"}})"));
  auto [r, out] = Login();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "sign-in is down");
  EXPECT_EQ(out, "");
}

// The failing save is reported before a device code is requested. Otherwise the user would approve
// a sign-in whose tokens could not be kept.
TEST_F(DeviceLoginTest, AStoreThatCannotKeepTheSignInIsNamedBeforeTheDeviceFlow) {
  ServeStart(60, 1);
  store_->FailSaves(Error("write keyring: the keyring is locked"));
  auto [r, out] = Login();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "write keyring: the keyring is locked");
  EXPECT_EQ(out, "");
  EXPECT_EQ(svc_.Count("/v1/auth/device"), 0);
}

TEST_F(DeviceLoginTest, CancellingWhileWaitingReturnsTheCancellation) {
  // The first poll is 30 seconds away, so the cancellation after 300 ms falls into the wait.
  ServeStart(600, 30);
  CancelScope run(ctx_);
  std::thread stop([&] {
    std::this_thread::sleep_for(300ms);
    run.Cancel();
  });
  ::testing::internal::CaptureStdout();
  Result<> r = DeviceLogin(run.Context(), *client_, ServiceEnv());
  ::testing::internal::GetCapturedStdout();
  // Joined before the first ASSERT, which returns from the test on failure; destroying a thread
  // that is still joinable ends the whole program.
  stop.join();
  ASSERT_FALSE(r);
  EXPECT_TRUE(IsCanceled(r.error()));
  EXPECT_EQ(svc_.Count("/v1/auth/token"), 0);
}

TEST_F(DeviceLoginTest, AFailedAccountFetchKeepsTheTokens) {
  ServeStart(600, 1);
  svc_.Handle("POST", "/v1/auth/token", Reply(200, api::Encode(Pair("acc-9", "ref-9", 1h))));
  // Takes the place of the good answer from SetUp, so the sign-in itself succeeds and only the
  // account fetch after it fails.
  svc_.Handle("GET", "/v1/me", Reply(500, R"({"error":{"code":"x","message":"account store down"}})"));
  auto [r, out] = Login();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "account store down");
  ASSERT_TRUE(store_->Stored().has_value());
  EXPECT_EQ(store_->Stored()->refresh_token, "ref-9");
}

TEST(OpenBrowser, OnlyWebAddressesReachTheLauncher) {
  // `true` ignores its arguments and succeeds, so an address that got as far as the launcher would
  // return true. A false below therefore means the address itself was refused.
  dovrel::testing::ScopedEnv browser("BROWSER", "true --ignored-words");
  EXPECT_TRUE(OpenBrowser("https://dovrel.dev/device?code=AB"));
  EXPECT_TRUE(OpenBrowser("HTTP://127.0.0.1:9/x"));
  // Refused are other schemes, text that reads as an option, an address without a host, and
  // blanks, quotes or control characters inside an address.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "--help", "https://", "https://a b",
                          "https://a\x1b[2J", "http://x\"y", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(OpenBrowser(bad));
  }
  dovrel::testing::ScopedEnv missing("BROWSER", "/nonexistent/launcher");
  // An acceptable address still gives false when the launcher cannot be started.
  EXPECT_FALSE(OpenBrowser("https://dovrel.dev/"));
}

}  // namespace
}  // namespace dovrel::cli
