/*
 * Runs `ChatStream` against a fake HTTP service and checks what reaches the caller: the deltas
 * given to the callback, and the error, usage and count of unreadable events in the result.
 * `Chunk` and `UsageLine` build event lines, `ServeStream` or a test's own handler sends them, and
 * `Stream` gathers the outcome. A handler has to be registered before the call that needs it.
 * Handlers run on another thread while `ChatStream` blocks the test, so tests that pace the server
 * share state under a mutex or through a gate.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <nlohmann/json.hpp>
#include <thread>

#include "client/client.hpp"
#include "client/fake_service.hpp"
#include "client/line_decoder.hpp"
#include "client/memory_store.hpp"

namespace dovrel::client {
namespace {

using namespace std::chrono_literals;
using testing::ChatBody;
using testing::FakeService;
using testing::MakeGate;
using testing::Pair;
using testing::Reply;

struct Piece {
  std::string content;
  std::string reasoning;
  bool operator==(const Piece&) const = default;
};

// gtest finds this operator by argument lookup and prints a differing piece as
// `{content|reasoning}` instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{" << p.content << "|" << p.reasoning << "}";
}

// `delta` is inserted as raw JSON, so a test can pass wrong types too. `Chunk("{}")` gives `data:
// {"choices":[{"index":0,"delta":{}}]}`. The line feed is added outside the raw string, where `\n`
// would be two characters.
std::string Chunk(std::string_view delta) {
  return fmt::format(R"(data: {{"choices":[{{"index":0,"delta":{}}}]}})", delta) + "\n";
}

// Just the credits vary; the other four numbers are fixed, and LineRules compares against them.
std::string UsageLine(int credits) {
  return fmt::format(
             R"(data: {{"dovrel":{{"prompt_tokens":10,"completion_tokens":20,"credits":{},"credits_used":40,"credits_total":500}}}})",
             credits) +
         "\n";
}

class ChatStreamTest : public ::testing::Test {
 protected:
  struct Outcome {
    std::vector<Piece> pieces;
    ChatResult result;
  };

  // The callback writes into the local `out`, which works because the deltas are delivered before
  // `ChatStream` returns.
  Outcome Stream(const Context& ctx) {
    Outcome out;
    out.result = client_->ChatStream(ctx, ChatBody("m1", {{"user", "hi"}}),
                                     [&](const Delta& d) { out.pieces.push_back({d.content, d.reasoning}); });
    return out;
  }
  Outcome Stream() { return Stream(Context::Background()); }

  // Status and body are captured by value because the handler runs after this function has
  // returned. Tests that loop over cases call this again for the same route and rely on the newest
  // handler being used.
  void ServeStream(int status, std::string body) {
    svc_.Handle("POST", "/v1/chat/completions", [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "text/event-stream");
    });
  }

  // Declaration order matters: the initializer of `client_` reads the service's URL and the store,
  // so both must exist first. Destruction runs in reverse, so the fixture drops its client before
  // the service goes away.
  FakeService svc_;
  std::shared_ptr<MemoryStore> store_ =
      std::make_shared<MemoryStore>(Pair("acc-1", "ref-1", std::chrono::seconds(3600)));
  std::shared_ptr<Client> client_ = Client::New(svc_.URL(), store_);
};

// Each body isolates a rule of the line format. `substr(6)` strips `data: ` from a chunk, so that
// case sends `data:{...`, which is ignored for lack of the space. With both reasoning keys in one
// delta, `a` and `b` arrive joined as one piece `ab`. Empty deltas cause no callback. A later
// usage line replaces an earlier one, 3 then 5 giving 5, while a broken one leaves the 3 in place.
TEST_F(ChatStreamTest, LineRules) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<Piece> want;
    int64_t credits;  // of the returned usage
  } cases[] = {
      {"three chunks and done",
       Chunk(R"({"content":"Hel"})") + Chunk(R"({"content":"lo"})") + Chunk(R"({"content":"!"})") + "data: [DONE]\n",
       {{"Hel", ""}, {"lo", ""}, {"!", ""}},
       0},
      {"reasoning kinds",
       Chunk(R"({"reasoning":"think"})") + Chunk(R"({"reasoning_content":"a","reasoning":"b"})") +
           Chunk(R"({"content":"x","reasoning_content":"r"})"),
       {{"", "think"}, {"", "ab"}, {"x", "r"}},
       0},
      {"empty delta and finish chunk",
       Chunk("{}") + Chunk(R"({"content":""})") + "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n",
       {},
       0},
      {"prefix must have its space",
       "data:" + Chunk(R"({"content":"no"})").substr(6) + "event: message\n: comment\n\n" +
           " data: {\"choices\":[{\"delta\":{\"content\":\"no\"}}]}\n" + Chunk(R"({"content":"yes"})"),
       {{"yes", ""}},
       0},
      {"second usage wins",
       UsageLine(3) + Chunk(R"({"content":"a"})") + UsageLine(5) + "data: [DONE]\n",
       {{"a", ""}},
       5},
      {"broken usage ignored", UsageLine(3) + "data: {\"dovrel\":{\"credits\":\n" + "data: [DONE]\n", {}, 3},
      {"usage with wrong types ignored", UsageLine(3) + "data: {\"dovrel\":{\"credits\":\"9\"}}\n", {}, 3},
      {"nothing read after done",
       Chunk(R"({"content":"a"})") + "data: [DONE]\n" + Chunk(R"({"content":"late"})") + UsageLine(9),
       {{"a", ""}},
       0},
      {"invalid data lines skipped",
       "data: {not json\n" + Chunk(R"({"content":5})") + Chunk(R"({"content":"ok"})") + "data: {\"choices\":{}}\n" +
           "data: [DONE] \n" + "data: \n",
       {{"ok", ""}},
       0},
      {"several choices in one line",
       "data: {\"choices\":[{\"delta\":{\"content\":\"1\"}},{\"delta\":{\"reasoning\":\"2\"}}]}\n",
       {{"1", ""}, {"", "2"}},
       0},
      {"crlf and unterminated last line",
       "data: {\"choices\":[{\"delta\":{\"content\":\"a\\n\"}}]}\r\n\r\n" +
           std::string("data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}"),
       {{"a\n", ""}, {"b", ""}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServeStream(200, c.body);
    Outcome out = Stream();
    // gtest evaluates the streamed message just when the check fails, so `err` is dereferenced
    // only if it is set.
    EXPECT_FALSE(out.result.err) << out.result.err->Message();
    EXPECT_EQ(out.pieces, c.want);
    EXPECT_EQ(out.result.usage.credits, c.credits);
    // Zero credits stands for a case whose usage stays unset, so the fixed numbers are compared
    // just for the others.
    if (c.credits != 0) {
      EXPECT_EQ(out.result.usage.prompt_tokens, 10);
      EXPECT_EQ(out.result.usage.completion_tokens, 20);
      EXPECT_EQ(out.result.usage.credits_used, 40);
      EXPECT_EQ(out.result.usage.credits_total, 500);
    }
  }
}

// The 201 case carries a valid stream, yet neither its piece nor its usage may come through: the
// status decides before the body is read as events. The message comes from the JSON error body if
// there is one, as with 402, and otherwise names the status.
TEST_F(ChatStreamTest, OnlyStatus200Streams) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      {204, "", "server returned HTTP 204"},
      {201, Chunk(R"({"content":"a"})") + UsageLine(4), "server returned HTTP 201"},
      {402, R"({"error":{"code":"quota_exceeded","message":"credits used up"}})", "credits used up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ServeStream(c.status, c.body);
    Outcome out = Stream();
    ASSERT_TRUE(out.result.err);
    EXPECT_EQ(out.result.err->Message(), c.message);
    EXPECT_TRUE(out.pieces.empty());
    EXPECT_EQ(out.result.usage.credits, 0);
  }
}

// The chat screen says the answer is short when the result counts a skipped event.
TEST_F(ChatStreamTest, UnreadableEventsAreSkippedAndCounted) {
  // `\x9b` is a UTF-8 continuation byte with no lead byte, so the middle event is not valid JSON
  // text. The whole event is dropped, not just the byte, and the stream goes on with the next
  // line.
  ServeStream(200, Chunk(R"({"content":"one "})") + "data: {\"choices\":[{\"delta\":{\"content\":\"t\x9bwo\"}}]}\n" +
                       Chunk(R"({"content":"three"})") + "data: [DONE]\n");
  Outcome out = Stream();
  ASSERT_FALSE(out.result.err) << out.result.err->Message();
  EXPECT_EQ(out.pieces, (std::vector<Piece>{{"one ", ""}, {"three", ""}}));
  EXPECT_EQ(out.result.unreadable, 1u);
}

TEST_F(ChatStreamTest, BytesThatAreNotUTF8GoOutAsReplacementCharacters) {
  // A Latin-1 attachment, a folder name from another system, a task typed
  // in a Latin-1 shell: the JSON encoder used to throw on them.
  ServeStream(200, Chunk(R"({"content":"ok"})") + "data: [DONE]\n");
  ChatResult result = client_->ChatStream(
      Context::Background(), ChatBody("m1", {{"system", "cwd /tmp/caf\xe9"}, {"user", "a\xff\xfe b \xc3\xa9"}}),
      [](const Delta&) {});
  ASSERT_FALSE(result.err) << result.err->Message();
  // Fatal, because the next line takes the last request seen.
  ASSERT_EQ(svc_.Count("/v1/chat/completions"), 1);
  auto sent = nlohmann::json::parse(svc_.Seen().back().body);
  // Each invalid byte becomes one U+FFFD: `\xff\xfe` gives two, while the valid pair `\xc3\xa9`
  // stays the character it encodes.
  EXPECT_EQ(sent["messages"][0]["content"], "cwd /tmp/caf\uFFFD");
  EXPECT_EQ(sent["messages"][1]["content"], "a\uFFFD\uFFFD b \u00e9");
}

// The empty store is noticed before anything is sent: the service must have seen no request at
// all.
TEST_F(ChatStreamTest, NotLoggedInGivesZeroUsage) {
  ASSERT_TRUE(store_->Clear());
  Outcome out = Stream();
  ASSERT_TRUE(out.result.err);
  EXPECT_TRUE(out.result.err->Is(ErrNotLoggedIn));
  EXPECT_TRUE(svc_.Seen().empty());
}

TEST_F(ChatStreamTest, SmallNetworkPiecesMakeTheSameStream) {
  std::string body = Chunk(R"({"content":"héllo wörld"})") + "\r\n" + UsageLine(2) + "data: [DONE]\n";
  svc_.Handle("POST", "/v1/chat/completions", [body](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [body](size_t, httplib::DataSink& sink) {
      // Three-byte writes cut through prefixes, JSON and characters. The `é` takes bytes 50 and 51
      // of the body and the writes start at multiples of 3, so its first byte ends one write and
      // its second begins the next. Decoding a write on its own would damage it; the client has to
      // collect a whole line first.
      for (size_t i = 0; i < body.size(); i += 3) sink.write(body.data() + i, std::min<size_t>(3, body.size() - i));
      // Ends the chunked body properly; without it the client would not see a normal end.
      sink.done();
      return true;
    });
  });
  Outcome out = Stream();
  EXPECT_FALSE(out.result.err);
  EXPECT_EQ(out.pieces, (std::vector<Piece>{{"héllo wörld", ""}}));
  EXPECT_EQ(out.result.usage.credits, 2);
}

// The server holds the rest of the answer back until the client has seen the
// first piece: a client that waited for the end would never get there.
TEST_F(ChatStreamTest, PiecesArriveBeforeTheStreamEnds) {
  std::mutex mu;
  std::condition_variable cv;
  bool seen_first = false;
  svc_.Handle("POST", "/v1/chat/completions", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [&](size_t, httplib::DataSink& sink) {
      std::string first = Chunk(R"({"content":"first"})");
      sink.write(first.data(), first.size());
      {
        std::unique_lock lock(mu);
        // The limit keeps a client that holds pieces back from hanging the test: after ten seconds
        // the server sends the rest anyway. The predicate also covers a notification sent before
        // the wait began.
        cv.wait_for(lock, 10s, [&] { return seen_first; });
      }
      std::string rest = Chunk(R"({"content":"second"})") + "data: [DONE]\n";
      sink.write(rest.data(), rest.size());
      sink.done();
      return true;
    });
  });

  std::vector<std::string> order;
  const auto caller = std::this_thread::get_id();
  auto result = client_->ChatStream(Context::Background(), ChatBody("m1", {{"user", "hi"}}), [&](const Delta& d) {
    // Callbacks run on the thread that called `ChatStream`, so `order` needs no lock of its own;
    // the mutex is for `seen_first`, which the handler's thread reads.
    EXPECT_EQ(std::this_thread::get_id(), caller);
    std::lock_guard lock(mu);
    // The label is taken before the flag is set, so the first piece reads `before release` and the
    // second `after release`.
    order.push_back(d.content + (seen_first ? " after release" : " before release"));
    seen_first = true;
    cv.notify_all();
  });
  EXPECT_FALSE(result.err);
  EXPECT_EQ(order, (std::vector<std::string>{"first before release", "second after release"}));
}

// A caller that buffers its output hears when the bytes that arrived have
// all been handed out: the server sends the rest only after that signal, so
// a client that waited for more before giving it would stall here.
TEST_F(ChatStreamTest, DrainedRunsBeforeWaitingForMore) {
  std::mutex mu;
  std::condition_variable cv;
  bool drained = false;
  svc_.Handle("POST", "/v1/chat/completions", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [&](size_t, httplib::DataSink& sink) {
      // Two events in one write: the signal is expected after both, so a client that gave it after
      // `a` alone could record `b after`.
      std::string first = Chunk(R"({"content":"a"})") + Chunk(R"({"content":"b"})");
      sink.write(first.data(), first.size());
      {
        std::unique_lock lock(mu);
        // If the signal never comes, the wait runs out, `c` arrives while `drained` is still
        // false, and it is recorded as `c before`. The test then fails instead of hanging.
        cv.wait_for(lock, 10s, [&] { return drained; });
      }
      std::string rest = Chunk(R"({"content":"c"})") + "data: [DONE]\n";
      sink.write(rest.data(), rest.size());
      sink.done();
      return true;
    });
  });

  std::vector<std::string> events;
  auto result = client_->ChatStream(
      Context::Background(), ChatBody("m1", {{"user", "hi"}}),
      [&](const Delta& d) {
        std::lock_guard lock(mu);
        events.push_back(d.content + (drained ? " after" : " before"));
      },
      [&] {
        std::lock_guard lock(mu);
        drained = true;
        cv.notify_all();
      });
  EXPECT_FALSE(result.err);
  EXPECT_EQ(events, (std::vector<std::string>{"a before", "b before", "c after"}));
}

// What arrived before the break is kept: the error comes together with the piece and the usage,
// not in place of them. Just the start of the message is compared, and the error must not pass for
// a cancellation, since the caller did not ask for the end.
TEST_F(ChatStreamTest, ConnectionLostMidAnswer) {
  svc_.Handle("POST", "/v1/chat/completions", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
      std::string part = Chunk(R"({"content":"partial"})") + UsageLine(6);
      sink.write(part.data(), part.size());
      return false;  // drops the connection without ending the chunked body
    });
  });
  Outcome out = Stream();
  ASSERT_TRUE(out.result.err);
  EXPECT_TRUE(out.result.err->Message().starts_with("stream interrupted: ")) << out.result.err->Message();
  EXPECT_FALSE(IsCanceled(*out.result.err));
  EXPECT_EQ(out.pieces, (std::vector<Piece>{{"partial", ""}}));
  EXPECT_EQ(out.result.usage.credits, 6);
}

// The bound applies to the bytes before the line feed. The first line has 2 + (kMaxLine - 2) =
// kMaxLine of them and is skipped as a comment, so `after` arrives. The second has one more and
// ends the stream, so the valid chunk behind it is never delivered.
TEST_F(ChatStreamTest, LineBeyondFourMebibytesInterrupts) {
  const std::string big(LineDecoder::kMaxLine - 2, 'x');  // with the line break: exactly at the bound
  struct Case {
    const char* name;
    std::string body;
    bool fails;
  } cases[] = {
      {"at the bound", ": " + big + "\n" + Chunk(R"({"content":"after"})"), false},
      {"one byte over", ":x" + big + "x\n" + Chunk(R"({"content":"after"})"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServeStream(200, c.body);
    Outcome out = Stream();
    if (c.fails) {
      ASSERT_TRUE(out.result.err);
      EXPECT_EQ(out.result.err->Message(), "stream interrupted: line longer than 4194304 bytes");
      EXPECT_TRUE(out.pieces.empty());
    } else {
      EXPECT_FALSE(out.result.err) << out.result.err->Message();
      EXPECT_EQ(out.pieces, (std::vector<Piece>{{"after", ""}}));
    }
  }
}

// The server sends one piece and then stalls for up to ten seconds before it
// would end the answer normally; only a working cancellation returns the
// cancellation error.
TEST_F(ChatStreamTest, CancellationMidStreamEndsItWithTheCancellation) {
  // Captured by value in the handler, which can still be running when `ChatStream` has returned.
  auto gate = MakeGate();
  svc_.Handle("POST", "/v1/chat/completions", [gate](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [gate](size_t, httplib::DataSink& sink) {
      // The usage line goes out with the piece, before the stall, because the result of a
      // cancelled stream is expected to keep it.
      std::string first = Chunk(R"({"content":"one"})") + UsageLine(1);
      sink.write(first.data(), first.size());
      gate->Wait();
      sink.done();
      return true;
    });
  });

  CancelScope scope(Context::Background());
  std::thread canceller;
  std::vector<Piece> pieces;
  auto result = client_->ChatStream(scope.Context(), ChatBody("m1", {{"user", "hi"}}), [&](const Delta& d) {
    pieces.push_back({d.content, d.reasoning});
    // This must run exactly once: assigning to a thread that is still joinable ends the program,
    // and joining one that was never started throws. The server therefore sends a single content
    // piece, and a usage line causes no callback.
    canceller = std::thread([&] { scope.Cancel(); });  // from another thread, while the client waits
  });
  // Joined before `scope` is destroyed, since the thread uses it by reference.
  canceller.join();
  // Released after `ChatStream` has returned; earlier, the server could end the answer normally
  // and hide a cancellation that does not work. It also lets the handler finish without sitting
  // out the stall.
  gate->Release();
  ASSERT_TRUE(result.err);
  EXPECT_TRUE(IsCanceled(*result.err)) << result.err->Message();
  EXPECT_EQ(result.err->Message(), "context canceled");
  EXPECT_EQ(pieces, (std::vector<Piece>{{"one", ""}}));
  EXPECT_EQ(result.usage.credits, 1);
}

}  // namespace
}  // namespace dovrel::client
