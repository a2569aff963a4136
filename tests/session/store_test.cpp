#include "session/store.hpp"

#include <gtest/gtest.h>

#include "fake_credentials.hpp"

namespace dovrel::session {
namespace {

using namespace std::chrono_literals;

api::TokenResponse pair(std::string access, std::string refresh) {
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
  FakeCredentials creds;
  Store store = NewStore("http://127.0.0.1:8080/", creds);
};

TEST_F(StoreTest, SaveWritesCompactPairUnderServiceAndHost) {
  ASSERT_TRUE(store.Save(pair("", "r1")));
  EXPECT_EQ(creds.Raw("dovrel", "127.0.0.1:8080"),
            R"({"access_token":"","refresh_token":"r1","expires_at":"2027-01-15T08:00:00Z"})");
}

TEST_F(StoreTest, SaveThenLoadRoundTripsAndReplaces) {
  ASSERT_TRUE(store.Save(pair("a1", "r1")));
  ASSERT_TRUE(store.Save(pair("a2", "r2")));
  auto tok = store.Load();
  ASSERT_TRUE(tok) << tok.error().Message();
  EXPECT_EQ(tok->AccessToken, "a2");
  EXPECT_EQ(tok->RefreshToken, "r2");
  EXPECT_EQ(tok->ExpiresAt, pair("", "").ExpiresAt);
  EXPECT_EQ(creds.Size(), 1u);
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
  creds.Put("dovrel", "127.0.0.1:8080", R"({"access_token":"","refresh_token":"r"})");
  auto tok = store.Load();
  ASSERT_TRUE(tok);
  EXPECT_EQ(tok->RefreshToken, "r");
  EXPECT_EQ(tok->AccessToken, "");
}

TEST_F(StoreTest, StoreFailuresAreWrappedAndKeepTheirCause) {
  const Error denied = Error::Sentinel("access denied");
  creds.FailWith(denied);

  auto loaded = store.Load();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().Message(), "read keyring: access denied");
  EXPECT_TRUE(loaded.error().Is(denied));
  EXPECT_FALSE(loaded.error().Is(ErrNoSavedSession));

  auto saved = store.Save(pair("secret-access", "secret-refresh"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().Message(), "write keyring: access denied");

  auto cleared = store.Clear();
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().Message(), "access denied");

  auto writable = store.CheckWritable();
  ASSERT_FALSE(writable);
  EXPECT_EQ(writable.error().Message(), "write keyring: access denied");
  creds.FailWith(std::nullopt);
  EXPECT_TRUE(store.CheckWritable());
}

TEST_F(StoreTest, ClearTwiceSucceedsAndRemovesOnlyThisHost) {
  Store other = NewStore("http://127.0.0.1:9090", creds);
  ASSERT_TRUE(store.Save(pair("a", "r")));
  ASSERT_TRUE(other.Save(pair("b", "s")));
  EXPECT_TRUE(store.Clear());
  EXPECT_TRUE(store.Clear());
  EXPECT_TRUE(store.Load().error().Is(ErrNoSavedSession));
  auto kept = other.Load();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->RefreshToken, "s");
}

TEST_F(StoreTest, HostsShareOrSeparateEntries) {
  Store same = NewStore("http://127.0.0.1:8080", creds);
  Store other_port = NewStore("http://127.0.0.1:8081/", creds);
  ASSERT_TRUE(store.Save(pair("a", "r")));
  auto shared = same.Load();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->RefreshToken, "r");
  EXPECT_TRUE(other_port.Load().error().Is(ErrNoSavedSession));
}

}  // namespace
}  // namespace dovrel::session
