#include "session/store.hpp"

#include <gtest/gtest.h>

#include "fake_credentials.hpp"

namespace dovrel::session {
namespace {

using namespace std::chrono_literals;

api::TokenResponse Pair(std::string access, std::string refresh) {
  return {std::move(access), std::move(refresh), api::Time{} + 1'800'000'000s};
}

TEST(UserForTest, HostWithPortOrWholeText) {
  struct Case {
    const char* url;
    const char* user;
  } cases[] = {
      {"https://api.dovrel.dev", "api.dovrel.dev"},
      {"https://api.dovrel.dev/", "api.dovrel.dev"},
      {"https://api.dovrel.dev/v1/?x=1#f", "api.dovrel.dev"},
      {"http://127.0.0.1:8080", "127.0.0.1:8080"},
      {"http://127.0.0.1:8080//", "127.0.0.1:8080"},
      {"http://[::1]:9000/", "[::1]:9000"},
      {"http://[::1]/", "[::1]"},
      // User information is never part of the entry's name.
      {"https://me:secret@api.dovrel.dev:443/", "api.dovrel.dev:443"},
      // Texts without a host, or that do not parse, are kept whole.
      {"localhost:8080", "localhost:8080"},
      {"api.dovrel.dev", "api.dovrel.dev"},
      {"file:///tmp/x", "file:///tmp/x"},
      {"http://host:port/", "http://host:port/"},
      {"http://a b/", "http://a b/"},
      {"http://:8080/", "http://:8080/"},
      {"http://tab\there/", "http://tab\there/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UserFor(c.url), c.user);
  }
}

class StoreTest : public ::testing::Test {
 protected:
  FakeCredentials creds_;
  Store store_ = NewStore("http://127.0.0.1:8080/", creds_);
};

TEST_F(StoreTest, SaveWritesCompactPairUnderServiceAndHost) {
  ASSERT_TRUE(store_.Save(Pair("", "r1")));
  EXPECT_EQ(creds_.Raw("dovrel", "127.0.0.1:8080"),
            R"({"access_token":"","refresh_token":"r1","expires_at":"2027-01-15T08:00:00Z"})");
}

TEST_F(StoreTest, SaveThenLoadRoundTripsAndReplaces) {
  ASSERT_TRUE(store_.Save(Pair("a1", "r1")));
  ASSERT_TRUE(store_.Save(Pair("a2", "r2")));
  auto tok = store_.Load();
  ASSERT_TRUE(tok) << tok.error().Message();
  EXPECT_EQ(tok->access_token, "a2");
  EXPECT_EQ(tok->refresh_token, "r2");
  EXPECT_EQ(tok->expires_at, Pair("", "").expires_at);
  EXPECT_EQ(creds_.Size(), 1u);
}

TEST_F(StoreTest, UnusableEntriesAreNoSavedSession) {
  struct Case {
    const char* name;
    std::optional<std::string> secret;
  } cases[] = {
      {"no entry", std::nullopt},
      {"not json", "hello"},
      {"json but not a record", "[1,2]"},
      {"no refresh token", R"({"access_token":"a","expires_at":"2027-01-15T08:00:00Z"})"},
      {"empty refresh token", R"({"access_token":"a","refresh_token":""})"},
      {"bad time", R"({"refresh_token":"r","expires_at":"tomorrow"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCredentials fresh;
    if (c.secret) fresh.Put("dovrel", "h:1", *c.secret);
    Store s("h:1", fresh);
    auto tok = s.Load();
    ASSERT_FALSE(tok);
    EXPECT_TRUE(tok.error().Is(ErrNoSavedSession));
    EXPECT_EQ(tok.error().Message(), "no saved session");
  }
}

TEST_F(StoreTest, EmptyAccessTokenWithRefreshTokenLoads) {
  creds_.Put("dovrel", "127.0.0.1:8080", R"({"access_token":"","refresh_token":"r"})");
  auto tok = store_.Load();
  ASSERT_TRUE(tok);
  EXPECT_EQ(tok->refresh_token, "r");
  EXPECT_EQ(tok->access_token, "");
}

TEST_F(StoreTest, StoreFailuresAreWrappedAndKeepTheirCause) {
  const Error denied = Error::Sentinel("access denied");
  creds_.FailWith(denied);

  auto loaded = store_.Load();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().Message(), "read keyring: access denied");
  EXPECT_TRUE(loaded.error().Is(denied));
  EXPECT_FALSE(loaded.error().Is(ErrNoSavedSession));

  auto saved = store_.Save(Pair("secret-access", "secret-refresh"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().Message(), "write keyring: access denied");

  auto cleared = store_.Clear();
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().Message(), "access denied");
}

TEST_F(StoreTest, ClearTwiceSucceedsAndRemovesOnlyThisHost) {
  Store other = NewStore("http://127.0.0.1:9090", creds_);
  ASSERT_TRUE(store_.Save(Pair("a", "r")));
  ASSERT_TRUE(other.Save(Pair("b", "s")));
  EXPECT_TRUE(store_.Clear());
  EXPECT_TRUE(store_.Clear());
  EXPECT_TRUE(store_.Load().error().Is(ErrNoSavedSession));
  auto kept = other.Load();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->refresh_token, "s");
}

TEST_F(StoreTest, HostsShareOrSeparateEntries) {
  Store same = NewStore("http://127.0.0.1:8080", creds_);
  Store other_port = NewStore("http://127.0.0.1:8081/", creds_);
  ASSERT_TRUE(store_.Save(Pair("a", "r")));
  auto shared = same.Load();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->refresh_token, "r");
  EXPECT_TRUE(other_port.Load().error().Is(ErrNoSavedSession));
}

}  // namespace
}  // namespace dovrel::session
