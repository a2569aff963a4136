#include "client/client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

#include "client/fake_service.hpp"
#include "client/http.hpp"
#include "client/memory_store.hpp"

namespace dovrel::client {
namespace {

using namespace std::chrono_literals;
using testing::ChatBody;
using testing::FakeService;
using testing::MakeGate;
using testing::Pair;
using testing::Reply;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Keeps the pointer `name` without copying the text, so the string must outlive the object; the
  // callers here pass literals. The old value is copied before `setenv`, which may invalidate the
  // pointer that `getenv` returned. An empty `value` still leaves the variable set, only empty.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable did not exist before; the destructor then removes it instead of
  // leaving an empty one behind. Scopes end in reverse order of declaration, so nested changes
  // unwind correctly.
  std::optional<std::string> old_;
};

constexpr const char* kMe = R"({"id":"u1","handle":"ada","plan":{"name":"pro"}})";

class ClientTest : public ::testing::Test {
 protected:
  // `client_` already exists when a test calls this, so the tests rely on the client not settling
  // on "no pair" before its first call. A negative `life` stores a pair that has already expired.
  void SignIn(std::chrono::seconds life) { ASSERT_TRUE(store_->Save(Pair("acc-1", "ref-1", life))); }

  // Refresh answers with the pair acc-2/ref-2, valid for an hour.
  void ServeRefresh() {
    // The body is encoded once, at this call: the hour runs from here, and a second refresh gets
    // the same pair again.
    svc_.Handle("POST", "/v1/auth/refresh", Reply(200, api::Encode(Pair("acc-2", "ref-2", 3600s))));
  }

  // /v1/me accepts only `access`; any other bearer gets 401.
  void ServeMeFor(std::string access) {
    // `access` is captured by value because the handler runs later on a server thread, when this
    // function's parameter is gone.
    svc_.Handle("GET", "/v1/me", [access](const httplib::Request& req, httplib::Response& res) {
      bool ok = req.get_header_value("Authorization") == "Bearer " + access;
      res.status = ok ? 200 : 401;
      res.set_content(ok ? kMe : R"({"error":{"code":"unauthorized","message":"bad token"}})", "application/json");
    });
  }

  FakeService svc_;
  // Shared with the client, so a test can look at what was saved or make the store fail while the
  // client uses it. It must stand before `client_`, whose initializer reads it.
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  // Declared after the service so it is gone (connections closed) before the service stops.
  std::shared_ptr<Client> client_ = Client::New(svc_.URL() + "//", store_);
  Context ctx_ = Context::Background();
};

// Covers three kinds of request in one run: a signed GET, an unsigned POST without a body and a
// signed POST with JSON. They are sent one after the other, so their index in `seen` is the order
// of the calls.
TEST_F(ClientTest, RequestsCarryTheirHeadersAndBodies) {
  SignIn(3600s);
  ServeMeFor("acc-1");
  svc_.Handle("POST", "/v1/auth/device", Reply(200, R"({"device_code":"dc","interval":5})"));
  // `Reply` labels this answer application/json, so the stream must be accepted by its content and
  // not by its type. It holds only the end marker, which leaves the empty callback nothing to
  // receive.
  svc_.Handle("POST", "/v1/chat/completions", Reply(200, "data: [DONE]\n"));

  ASSERT_TRUE(client_->Me(ctx_));
  auto start = client_->DeviceStart(ctx_);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->device_code, "dc");
  EXPECT_EQ(start->interval, 5);
  auto chat = client_->ChatStream(ctx_, ChatBody("m1", {{"system", "be brief"}, {"user", "hi \"you\""}}), {});
  ASSERT_FALSE(chat.err) << chat.err->Message();

  auto seen = svc_.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  // The fixture's base URL ends in two slashes; the exact path shows that they do not reach the
  // request line.
  EXPECT_EQ(seen[0].path, "/v1/me");
  EXPECT_EQ(seen[0].Header("Authorization"), "Bearer acc-1");
  EXPECT_EQ(seen[0].Header("User-Agent"), "dovrel-cli/0.3.1");
  // `<absent>` is what `Header` returns for a missing header, which tells it apart from one sent
  // with an empty value.
  EXPECT_EQ(seen[0].Header("Content-Type"), "<absent>");

  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].path, "/v1/auth/device");
  // A valid pair is stored at this point, yet starting a device sign-in must not send it.
  EXPECT_EQ(seen[1].Header("Authorization"), "<absent>");
  EXPECT_EQ(seen[1].Header("Content-Type"), "<absent>");
  EXPECT_EQ(seen[1].body, "");

  EXPECT_EQ(seen[2].path, "/v1/chat/completions");
  EXPECT_EQ(seen[2].Header("Content-Type"), "application/json");
  EXPECT_EQ(seen[2].Header("Authorization"), "Bearer acc-1");
  EXPECT_EQ(seen[2].Header("User-Agent"), "dovrel-cli/0.3.1");
  // Compared as text, so the order of the keys, the escaped quotes and the lack of spaces are all
  // fixed by this expectation.
  EXPECT_EQ(seen[2].body,
            R"({"messages":[{"role":"system","content":"be brief"},{"role":"user","content":"hi \"you\""}],)"
            R"("model":"m1","stream":true})");
}

// The lifetimes of 20 s and 40 s lie 10 s to either side of the threshold, so a slow machine does
// not tip a case over to the other side.
TEST_F(ClientTest, RefreshesOnlyWithin30SecondsOfExpiry) {
  struct Case {
    const char* name;
    std::chrono::seconds life;
    bool refreshes;
  } cases[] = {
      {"expires in 20 s", 20s, true},
      {"expires in 40 s", 40s, false},
      {"expired", -5s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A service, store and client of its own for each case, so the recorded requests start from
    // none and no refreshed pair carries over.
    FakeService svc;
    auto store = std::make_shared<MemoryStore>(Pair("acc-1", "ref-1", c.life));
    auto client = Client::New(svc.URL(), store);
    // Installed even where no refresh is expected: a needless one would succeed quietly and then
    // be caught by the request count below.
    svc.Handle("POST", "/v1/auth/refresh", Reply(200, api::Encode(Pair("acc-2", "ref-2", 3600s))));
    svc.Handle("GET", "/v1/me", Reply(200, kMe));

    auto me = client->Me(ctx_);
    ASSERT_TRUE(me) << me.error().Message();
    EXPECT_EQ(me->handle, "ada");
    auto seen = svc.Seen();
    // With 20 s left there are two requests, the refresh and then the call itself; with 40 s left
    // there is only the call.
    ASSERT_EQ(seen.size(), c.refreshes ? 2u : 1u);
    if (c.refreshes) {
      EXPECT_EQ(seen[0].path, "/v1/auth/refresh");
      EXPECT_EQ(seen[0].body, R"({"refresh_token":"ref-1"})");
      // The refresh proves itself by the token in its body; the expiring access token is not sent
      // along.
      EXPECT_EQ(seen[0].Header("Authorization"), "<absent>");
      EXPECT_EQ(store->Stored()->refresh_token, "ref-2");
    }
    EXPECT_EQ(seen.back().Header("Authorization"), c.refreshes ? "Bearer acc-2" : "Bearer acc-1");
  }
}

// Four threads find the same expired token. One performs the refresh while the rest wait, and they
// must then pick up the new pair instead of spending `ref-1` again.
TEST_F(ClientTest, ParallelCallersShareOneRefresh) {
  SignIn(-1s);
  svc_.Handle("POST", "/v1/auth/refresh", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(100ms);  // keeps the other callers waiting on the lock
    res.set_content(api::Encode(Pair("acc-2", "ref-2", 3600s)), "application/json");
  });
  ServeMeFor("acc-2");

  std::vector<std::thread> callers;
  // Sized before the threads start, so each thread writes to its own element and no reallocation
  // moves it away.
  std::vector<Result<api::Me>> results(4);
  // `r` is itself a reference, so the capture refers to the vector's element and stays valid after
  // this pass of the loop.
  for (auto& r : results) callers.emplace_back([&] { r = client_->Me(ctx_); });
  for (auto& t : callers) t.join();

  for (const auto& r : results) EXPECT_TRUE(r) << r.error().Message();
  EXPECT_EQ(svc_.Count("/v1/auth/refresh"), 1);
  EXPECT_EQ(svc_.Count("/v1/me"), 4);
}

TEST_F(ClientTest, Unauthorized401ForcesOneRefreshAndOneResend) {
  SignIn(3600s);
  ServeRefresh();
  ServeMeFor("acc-2");  // the stored token looks valid but is refused

  auto me = client_->Me(ctx_);
  ASSERT_TRUE(me) << me.error().Message();
  EXPECT_EQ(svc_.Count("/v1/auth/refresh"), 1);
  // The first attempt carries `acc-1` and gets 401, the refresh brings `acc-2`, and the resend
  // succeeds: two calls for one refresh.
  EXPECT_EQ(svc_.Count("/v1/me"), 2);

  // A second refusal after the refresh reaches the caller; no third attempt.
  ServeMeFor("nobody");
  auto again = client_->Me(ctx_);
  ASSERT_FALSE(again);
  // `As` gives null for an error that is not an answer of the service, so it is checked before the
  // status is read.
  const APIError* api = again.error().As<APIError>();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->status, 401);
  EXPECT_EQ(again.error().Message(), "bad token");
  EXPECT_EQ(svc_.Count("/v1/auth/refresh"), 2);
  // The counts run on from the first call: 2 + 2 requests to `/v1/me` and 1 + 1 refreshes. A third
  // attempt would make this 5.
  EXPECT_EQ(svc_.Count("/v1/me"), 4);
}

// The resend after a refresh is the caller's, with its own body: the
// transport letting the first one's go must not leave the second empty.
TEST_F(ClientTest, AChatRequestRefusedWith401IsSentAgainWithTheSameBody) {
  SignIn(3600s);
  ServeRefresh();
  svc_.Handle("POST", "/v1/chat/completions", [](const httplib::Request& req, httplib::Response& res) {
    const bool ok = req.get_header_value("Authorization") == "Bearer acc-2";
    res.status = ok ? 200 : 401;
    res.set_content(ok ? "data: [DONE]\n" : R"({"error":{"code":"unauthorized","message":"bad token"}})",
                    ok ? "text/event-stream" : "application/json");
  });
  std::vector<Message> messages;
  // 2000 messages with 500 filler letters each give a body of more than 1,000,000 bytes. The
  // number in each message makes a lost or repeated stretch show up in the comparison.
  for (int i = 0; i < 2000; ++i) messages.push_back({"user", fmt::format("question {}: {}", i, std::string(500, 'q'))});
  const std::string body = ChatBody("m1", messages);

  auto chat = client_->ChatStream(ctx_, body, {});
  ASSERT_FALSE(chat.err) << chat.err->Message();
  std::vector<std::string> sent;
  // The refresh is recorded between the two chat requests, so the list is filtered by path before
  // the bodies are compared.
  for (const auto& r : svc_.Seen()) {
    if (r.path == "/v1/chat/completions") sent.push_back(r.body);
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], body);
  EXPECT_EQ(sent[1], body);
}

// A long conversation's request is not kept for the whole answer, which may
// stream for minutes: the body goes once it is sent and the answer begins.
TEST_F(ClientTest, ABodySentWholeIsLetGoOnceTheAnswerBegins) {
  // Answers with the size it received, so the final check proves that the whole body arrived
  // although the client had let it go.
  svc_.Handle("POST", "/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.body.size()), "text/plain");
  });
  http::Transport transport;
  auto body = std::make_shared<const std::string>(std::size_t{3} << 20, 'x');  // many socket buffers' worth
  // Watches the body without keeping it alive. The test's own pointer is moved into the request
  // below; a copy left here would keep `held` from ever expiring.
  const std::weak_ptr<const std::string> held = body;
  auto resp = transport.Do(ctx_, {.method = "POST",
                                  .url = svc_.URL() + "/echo",
                                  .body = std::move(body),
                                  .headers = {"Content-Type: application/json"},
                                  .streamed = true});
  ASSERT_TRUE(resp) << resp.error().Message();
  EXPECT_TRUE(held.expired());  // the answer is still to be read
  auto answer = resp->ReadAll();
  ASSERT_TRUE(answer) << answer.error().Message();
  // 3 << 20 is 3145728, the number of bytes the handler counted.
  EXPECT_EQ(*answer, std::to_string(std::size_t{3} << 20));
}

// A 401 to the refresh itself means the refresh token is no longer accepted, so the stored pair is
// dropped. The caller gets `ErrNotLoggedIn` with its fixed text and not the service's message "x".
TEST_F(ClientTest, RefreshRefusedWith401ForgetsTheSignIn) {
  SignIn(-1s);
  svc_.Handle("POST", "/v1/auth/refresh", Reply(401, R"({"error":{"code":"invalid_grant","message":"x"}})"));

  auto me = client_->Me(ctx_);
  ASSERT_FALSE(me);
  EXPECT_TRUE(me.error().Is(ErrNotLoggedIn));
  EXPECT_EQ(me.error().Message(), "not logged in, run: dovrel login");
  EXPECT_FALSE(store_->Stored().has_value());

  auto later = client_->Usage(ctx_);
  ASSERT_FALSE(later);
  EXPECT_TRUE(later.error().Is(ErrNotLoggedIn));
  EXPECT_EQ(svc_.Seen().size(), 1u);  // the later call never reached the service
}

// A 503 says nothing about the token, so the pair must survive it. Each call tries the refresh
// anew, which is why the count equals `attempt`.
TEST_F(ClientTest, RefreshFailingOtherwiseKeepsTheSignIn) {
  SignIn(-1s);
  svc_.Handle("POST", "/v1/auth/refresh", Reply(503, R"({"error":{"code":"busy","message":"try later"}})"));

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto me = client_->Me(ctx_);
    ASSERT_FALSE(me);
    ASSERT_NE(me.error().As<APIError>(), nullptr);
    EXPECT_EQ(me.error().As<APIError>()->status, 503);
    EXPECT_TRUE(IsCode(me.error(), "busy"));
    EXPECT_EQ(store_->Stored()->refresh_token, "ref-1");
    EXPECT_EQ(svc_.Count("/v1/auth/refresh"), attempt);
  }
}

TEST_F(ClientTest, UnsavableRefreshIsReportedButUsed) {
  SignIn(-1s);
  ServeRefresh();
  ServeMeFor("acc-2");
  // Set only after `SignIn`, which saves through this same store and requires that to succeed.
  store_->FailSaves(Error("write keyring: locked"));

  auto first = client_->Me(ctx_);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().Message(), "write keyring: locked");

  auto second = client_->Me(ctx_);  // the new pair is kept in memory
  ASSERT_TRUE(second) << second.error().Message();
  // Still one refresh after two calls: the second used `acc-2` from memory and did not present
  // `ref-1` again.
  EXPECT_EQ(svc_.Count("/v1/auth/refresh"), 1);
}

TEST_F(ClientTest, NoStoredPairIsNotLoggedIn) {
  auto me = client_->Me(ctx_);
  ASSERT_FALSE(me);
  EXPECT_TRUE(me.error().Is(ErrNotLoggedIn));
  EXPECT_FALSE(IsCode(me.error(), ""));  // not an answer of the service at all
  EXPECT_TRUE(svc_.Seen().empty());
}

// Only a store with nothing in it may tell the user to log in. A store that failed must keep its
// own error, even inside a wrapper, because logging in again would not cure a locked keyring.
TEST_F(ClientTest, AStoreThatCannotBeReadIsNotNotLoggedIn) {
  const Error locked = Error::Sentinel("read keyring: the keyring is locked");
  const struct {
    const char* name;
    Error load;
    bool not_logged_in;
  } cases[] = {
      {"nothing stored", ErrNoSavedSession, true},
      {"store failed", locked, false},
      {"store failed, wrapped", Error::Wrap("secret service", locked), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_->FailLoads(c.load);
    // A new client for each case, so nothing remembered from an earlier load can decide the
    // outcome.
    auto fresh = Client::New(svc_.URL(), store_);
    auto me = fresh->Me(ctx_);
    ASSERT_FALSE(me);
    EXPECT_EQ(me.error().Is(ErrNotLoggedIn), c.not_logged_in) << me.error().Message();
    // Exactly one of the two identities holds in each case, so the load error is neither lost nor
    // mixed with the login error.
    EXPECT_EQ(me.error().Is(locked), !c.not_logged_in);
  }
  EXPECT_TRUE(svc_.Seen().empty());
}

TEST_F(ClientTest, ErrorAnswersBecomeAPIErrors) {
  // Each row gives an answer and the error expected from it. Without a usable message the text
  // falls back to the status, as in 502 with an empty body giving "server returned HTTP 502". The
  // two fields are read separately: the 403 row keeps its code although its message is the
  // fallback.
  struct Case {
    const char* name;
    int status;
    std::string body;
    // Empty means that the header is not sent at all. A date is not converted to a delay, so its
    // row expects 0 s, the same as no header.
    std::string retry_after;
    std::string message;
    std::string code;
    std::chrono::seconds retry;
  } cases[] = {
      {"envelope", 429, R"({"error":{"code":"rate_limited","message":"slow down"}})", "7", "slow down", "rate_limited",
       7s},
      {"http date", 429, R"({"error":{"code":"rate_limited","message":"slow down"}})", "Wed, 21 Oct 2015 07:28:00 GMT",
       "slow down", "rate_limited", 0s},
      {"empty body", 502, "", "", "server returned HTTP 502", "", 0s},
      {"not json", 500, "<html>oops</html>", "", "server returned HTTP 500", "", 0s},
      {"wrong shape", 500, R"({"error":"boom"})", "", "server returned HTTP 500", "", 0s},
      {"code only", 403, R"({"error":{"code":"model_not_allowed"}})", "", "server returned HTTP 403",
       "model_not_allowed", 0s},
  };
  SignIn(3600s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    svc_.Handle("GET", "/v1/me/usage", [&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (!c.retry_after.empty()) res.set_header("Retry-After", c.retry_after);
      res.set_content(c.body, "application/json");
    });
    auto usage = client_->Usage(ctx_);
    ASSERT_FALSE(usage);
    const APIError* api = usage.error().As<APIError>();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->status, c.status);
    EXPECT_EQ(api->code, c.code);
    EXPECT_EQ(api->message, c.message);
    EXPECT_EQ(usage.error().Message(), c.message);
    EXPECT_EQ(api->retry_after, c.retry);
    // For rows without a code this asks for the empty code, which matches because the error is
    // still an answer of the service.
    EXPECT_TRUE(IsCode(usage.error(), c.code));
    // "rate" is only the beginning of "rate_limited"; codes are compared whole.
    EXPECT_FALSE(IsCode(usage.error(), "rate"));
  }
}

TEST_F(ClientTest, SuccessWithUnexpectedBodyIsADecodeError) {
  SignIn(3600s);
  svc_.Handle("GET", "/v1/models", Reply(200, R"({"not":"a list"})"));
  auto models = client_->Models(ctx_);
  ASSERT_FALSE(models);
  // The service answered 200, so the failure must not pass for an error status of its own.
  EXPECT_EQ(models.error().As<APIError>(), nullptr);

  // The second entry has only an alias; missing flags do not make the list undecodable.
  svc_.Handle("GET", "/v1/models", Reply(200, R"([{"alias":"a","allowed":true,"available":true},{"alias":"b"}])"));
  models = client_->Models(ctx_);
  ASSERT_TRUE(models) << models.error().Message();
  ASSERT_EQ(models->size(), 2u);
  EXPECT_EQ((*models)[0].alias, "a");
  EXPECT_EQ((*models)[1].alias, "b");
}

TEST_F(ClientTest, UnreachableServiceAndMalformedURL) {
  SignIn(3600s);
  svc_.Stop();
  auto me = client_->Me(ctx_);
  ASSERT_FALSE(me);
  EXPECT_TRUE(me.error().Message().starts_with("cannot reach Dovrel API: ")) << me.error().Message();
  EXPECT_FALSE(IsCanceled(me.error()));
  // The message may end up on a screen or in a log, so the access token must not appear in it.
  EXPECT_EQ(me.error().Message().find("acc-1"), std::string::npos);

  // The bracket of the IPv6 address is left open, so the URL fails to parse. The error quotes the
  // URL with the request path already appended and does not claim that the service was
  // unreachable.
  auto bad = Client::New("http://[::1", store_)->Me(ctx_);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Message().starts_with("parse \"http://[::1/v1/me\": ")) << bad.error().Message();
}

// Polls twice with the same device code. The pending answer must leave the store empty; the second
// one delivers the pair, which is saved.
TEST_F(ClientTest, DeviceTokenSavesThePairOrReportsPending) {
  svc_.Handle("POST", "/v1/auth/token",
              Reply(400, R"({"error":{"code":"authorization_pending","message":"waiting"}})"));
  auto pending = client_->DeviceToken(ctx_, "dc");
  ASSERT_FALSE(pending);
  EXPECT_TRUE(IsCode(pending.error(), "authorization_pending"));
  EXPECT_FALSE(store_->Stored().has_value());

  svc_.Handle("POST", "/v1/auth/token", Reply(200, api::Encode(Pair("acc-9", "ref-9", 3600s))));
  ASSERT_TRUE(client_->DeviceToken(ctx_, "dc"));
  EXPECT_EQ(store_->Stored()->refresh_token, "ref-9");
  EXPECT_EQ(svc_.Seen().back().body, R"({"device_code":"dc"})");

  ServeMeFor("acc-9");  // the pair is in use at once
  EXPECT_TRUE(client_->Me(ctx_));
}

TEST_F(ClientTest, LogoutSendsTheRefreshTokenAndClears) {
  SignIn(3600s);
  // A 204 has no body, and logging out must not try to decode one.
  svc_.Handle("POST", "/v1/auth/logout", Reply(204, ""));
  ASSERT_TRUE(client_->Logout(ctx_));
  auto seen = svc_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, R"({"refresh_token":"ref-1"})");
  EXPECT_EQ(seen[0].Header("Authorization"), "Bearer acc-1");
  EXPECT_FALSE(store_->Stored().has_value());
  // The pair must be gone from the client's memory as well as from the store, or this call would
  // still go out with `acc-1`.
  EXPECT_TRUE(client_->Me(ctx_).error().Is(ErrNotLoggedIn));
}

TEST_F(ClientTest, LogoutWithoutStoredPairSendsNothing) {
  ASSERT_TRUE(client_->Logout(ctx_));
  EXPECT_TRUE(svc_.Seen().empty());
  // The store is cleared even though nothing could be loaded from it.
  EXPECT_EQ(store_->Clears(), 1);
}

// Logging out locally must not depend on the network: the failed request is not reported, and the
// pair is removed all the same.
TEST_F(ClientTest, LogoutWhileUnreachableStillClears) {
  SignIn(3600s);
  svc_.Stop();
  ASSERT_TRUE(client_->Logout(ctx_));
  EXPECT_FALSE(store_->Stored().has_value());
}

TEST_F(ClientTest, CancelledContextEndsAStalledRequest) {
  SignIn(3600s);
  auto gate = MakeGate();
  svc_.Handle("GET", "/v1/me", [gate](const httplib::Request&, httplib::Response& res) {
    gate->Wait();
    res.set_content(kMe, "application/json");
  });

  CancelScope scope(ctx_);
  // Waits until the service has recorded the request, which happens before its handler runs. The
  // cancellation therefore hits a request in progress and not one that has yet to start.
  std::thread canceller([&] {
    while (svc_.Count("/v1/me") == 0) std::this_thread::sleep_for(5ms);
    scope.Cancel();
  });
  auto me = client_->Me(scope.Context());
  canceller.join();
  gate->Release();
  ASSERT_FALSE(me);  // the answer would have arrived after release: this is the cancellation
  EXPECT_TRUE(IsCanceled(me.error())) << me.error().Message();
  EXPECT_EQ(me.error().Message(), "context canceled");
}

TEST_F(ClientTest, OrdinaryRequestEndsAtTheTotalLimit) {
  SignIn(3600s);
  auto gate = MakeGate();  // the answer would come after 10 s
  svc_.Handle("GET", "/v1/me", [gate](const httplib::Request&, httplib::Response& res) {
    gate->Wait();
    res.set_content(kMe, "application/json");
  });
  http::Options limits;
  limits.total = 300ms;
  // The fixture's client has the default limits, so this test builds its own. 300 ms is far below
  // the gate's 10 s, so the limit ends the call first.
  auto me = Client::New(svc_.URL(), store_, limits)->Me(ctx_);
  gate->Release();
  ASSERT_FALSE(me);
  EXPECT_TRUE(me.error().Message().starts_with("cannot reach Dovrel API: operation timed out after "))
      << me.error().Message();
  const auto* failure = me.error().As<http::Failure>();
  ASSERT_NE(failure, nullptr);
  // The kind lets callers tell a timeout from a cancellation without reading the text; the two
  // must not be confused.
  EXPECT_EQ(failure->kind, http::FailureKind::Timeout);
  EXPECT_FALSE(IsCanceled(me.error()));
}

TEST_F(ClientTest, StreamedAnswerOutlivesTheTotalLimitButNotSilence) {
  SignIn(3600s);
  const std::string piece = R"(data: {"choices":[{"delta":{"content":"x"}}]})"
                            "\n";
  auto gate = MakeGate();
  // Shared, not captured by reference: the server thread may still be
  // writing the second answer after the client gave up and the test ended.
  auto silent_after = std::make_shared<std::atomic<int>>(100);  // pieces before the service goes quiet
  svc_.Handle("POST", "/v1/chat/completions",
              [piece, gate, silent_after](const httplib::Request&, httplib::Response& res) {
                res.set_chunked_content_provider("text/event-stream",
                                                 [piece, gate, silent_after](size_t, httplib::DataSink& sink) {
                                                   // Six pieces, each after 150 ms, make an answer of
                                                   // about 900 ms. In the first run `silent_after` is
                                                   // 100, which `i` does not reach, so the gate is not
                                                   // used.
                                                   for (int i = 0; i < 6; ++i) {
                                                     if (i == *silent_after) gate->Wait();
                                                     std::this_thread::sleep_for(150ms);
                                                     sink.write(piece.data(), piece.size());
                                                   }
                                                   sink.done();
                                                   return true;
                                                 });
              });
  http::Options limits;
  limits.total = 300ms;
  // Long enough not to interfere in the first run, where only the total limit is under test.
  limits.idle = 5s;
  int pieces = 0;
  auto count = [&](const Delta&) { ++pieces; };
  auto result = Client::New(svc_.URL(), store_, limits)->ChatStream(ctx_, ChatBody("m", {{"user", "hi"}}), count);
  EXPECT_FALSE(result.err) << result.err->Message();
  EXPECT_EQ(pieces, 6) << "900 ms of answer under a 300 ms total limit";

  *silent_after = 2;
  pieces = 0;
  // More than the 150 ms between pieces, so the normal pace does not trip it. With `silent_after`
  // at 2, pieces 0 and 1 arrive and the wait before the third one does.
  limits.idle = 400ms;
  result = Client::New(svc_.URL(), store_, limits)->ChatStream(ctx_, ChatBody("m", {{"user", "hi"}}), count);
  // Frees the handler now; otherwise stopping the service would have to wait for the rest of the
  // gate's ten seconds.
  gate->Release();
  ASSERT_TRUE(result.err);
  EXPECT_EQ(result.err->Message(), "stream interrupted: nothing received for 0.4 s");
  EXPECT_EQ(pieces, 2);
}

TEST_F(ClientTest, ServiceSilentBeforeAnsweringEndsAtTheIdleLimit) {
  SignIn(3600s);
  auto gate = MakeGate();
  svc_.Handle("POST", "/v1/chat/completions", [gate](const httplib::Request&, httplib::Response& res) {
    gate->Wait();
    res.set_content("data: [DONE]\n", "text/event-stream");
  });
  http::Options limits;
  limits.idle = 300ms;
  auto result = Client::New(svc_.URL(), store_, limits)->ChatStream(ctx_, ChatBody("m", {{"user", "hi"}}), nullptr);
  gate->Release();
  ASSERT_TRUE(result.err);
  // Silence before the answer begins reads as a service that cannot be reached; the same limit in
  // the middle of an answer gives "stream interrupted" instead.
  EXPECT_EQ(result.err->Message(), "cannot reach Dovrel API: nothing received for 0.3 s");
}

// A proxy that refuses every tunnel: its 403 belongs to the proxy, not to
// the service behind it.
class RefusingProxy {
 public:
  RefusingProxy() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in `addr` is 0, so the system picks a free one, and `getsockname` reads it back for
    // `URL`. Listening starts before the thread does, so an early connection waits in the queue.
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      int conn = ::accept(fd_, nullptr, nullptr);
      if (conn < 0) return;
      std::string head;
      char buf[512];
      ssize_t n = 0;
      // Reads until the blank line that ends the request head. The search covers everything
      // gathered so far, so a blank line split between two reads is still found; a closed or
      // failed connection ends the loop too.
      while (head.find("\r\n\r\n") == std::string::npos && (n = ::read(conn, buf, sizeof buf)) > 0) {
        head.append(buf, static_cast<size_t>(n));
      }
      const std::string_view refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      (void)!::write(conn, refusal.data(), refusal.size());
      ::close(conn);
    });
  }
  ~RefusingProxy() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Comes after the shutdown, which on Linux wakes a thread still blocked in `accept`; joining
    // first would hang if nobody had connected.
    thread_.join();
  }
  std::string URL() const { return fmt::format("http://127.0.0.1:{}", port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(ClientTest, RefusedProxyTunnelIsATransportFailure) {
  SignIn(3600s);
  RefusingProxy proxy;
  // Both spellings are set because tools differ in which they read, and the exception lists are
  // emptied so that an inherited one cannot route around the proxy.
  ScopedEnv https("HTTPS_PROXY", proxy.URL());
  ScopedEnv lower("https_proxy", proxy.URL());
  ScopedEnv none("NO_PROXY", "");
  ScopedEnv none_lower("no_proxy", "");
  // Names under `.invalid` do not resolve, but none has to: the tunnel request hands the name to
  // the proxy.
  auto me = Client::New("https://dovrel.invalid", store_)->Me(ctx_);
  ASSERT_FALSE(me);
  EXPECT_EQ(me.error().As<APIError>(), nullptr) << "the proxy's status passed for the service's";
  EXPECT_TRUE(me.error().Message().starts_with("cannot reach Dovrel API: ")) << me.error().Message();
  EXPECT_NE(me.error().Message().find("403"), std::string::npos) << me.error().Message();
}

// For the file, the setting wins over `CURL_CA_BUNDLE`, which wins over `SSL_CERT_FILE`. The
// directory is independent of that: in the second row `/mine.pem` is chosen and `/certs` is still
// taken. An empty variable counts as not set.
TEST(TrustTest, SettingFirstThenTheVariablesOfCommonTools) {
  const struct {
    const char* setting;
    const char* curl_bundle;
    const char* cert_file;
    const char* cert_dir;
    std::string file;
    std::string dir;
  } cases[] = {
      {"", "", "", "", "", ""},
      {"/mine.pem", "/curl.pem", "/ssl.pem", "/certs", "/mine.pem", "/certs"},
      {"", "/curl.pem", "/ssl.pem", "", "/curl.pem", ""},
      {"", "", "/ssl.pem", "", "/ssl.pem", ""},
      {"", "", "", "/certs", "", "/certs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + "|" + c.dir);
    ScopedEnv bundle("CURL_CA_BUNDLE", c.curl_bundle);
    ScopedEnv file("SSL_CERT_FILE", c.cert_file);
    ScopedEnv dir("SSL_CERT_DIR", c.cert_dir);
    http::Options options;
    http::TrustFromEnvironment(options, c.setting);
    EXPECT_EQ(options.ca_file, c.file);
    EXPECT_EQ(options.ca_dir, c.dir);
  }
}

// One optional sign and then digits to the end of the text; anything else gives 0 s, so a result
// of 0 does not tell "0" from an unreadable value. The row of twenty nines exceeds 64 bits and
// gives 0 s too, instead of a wrapped number.
TEST(RetryAfterTest, OnlyDecimalIntegersCount) {
  struct Case {
    const char* value;
    std::chrono::seconds want;
  } cases[] = {
      {"7", 7s},
      {"+7", 7s},
      {"-3", -3s},
      {"0", 0s},
      {"120", 120s},
      {"", 0s},
      {"7.5", 0s},
      {"7s", 0s},
      {" 7", 0s},
      {"+-7", 0s},
      {"--7", 0s},
      {"Wed, 21 Oct 2015 07:28:00 GMT", 0s},
      {"99999999999999999999", 0s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseRetryAfter(c.value), c.want);
  }
}

}  // namespace
}  // namespace dovrel::client
