// Forwarding to a real OpenAI-compatible service (--upstream URL). A reader
// thread performs the upstream request and hands its lines over a queue, so
// the status can be known before we commit to our own 200 answer and the
// pieces still flow to our client as they arrive. The upstream key comes
// from DOVREL_UPSTREAM_KEY, never from the command line (where any process
// listing would show it).
#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "chat.hpp"
#include "platform/terminal_info.hpp"
#include "sse.hpp"

namespace dovrel::devserver {

namespace {

// Passes the response from the reader thread to the side that answers our client. SetStatus has to
// come before the first Push, because Push decides by the status whether data is split into stream
// lines or gathered as an error body. Finish has to be called on every outcome: WaitFinished, and
// Next once the lines run out, would otherwise block forever.
class LineQueue {
 public:
  void SetStatus(int status, std::string retry_after) {
    std::lock_guard lock(mu_);
    status_ = status;
    retry_after_ = std::move(retry_after);
    cv_.notify_all();
  }
  void Push(std::string data) {
    std::lock_guard lock(mu_);
    if (status_ != 200) {
      body_ += data;
      return;
    }
    partial_ += data;
    size_t end;
    // Pieces may end mid-line; the rest stays in partial_ for the next call. After "ab\ncd", "ab"
    // is queued and "cd" waits.
    while ((end = partial_.find('\n')) != std::string::npos) {
      std::string line = partial_.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(std::move(line));
      partial_.erase(0, end + 1);
    }
    cv_.notify_all();
  }
  void Finish(std::string error) {
    std::lock_guard lock(mu_);
    // A body that ends without a line break still delivers its last line.
    if (!partial_.empty()) lines_.push_back(std::move(partial_));
    finished_ = true;
    error_ = std::move(error);
    cv_.notify_all();
  }
  void Abandon() {
    std::lock_guard lock(mu_);
    // Nobody is woken: the reader looks at this flag after each piece it pushes.
    abandoned_ = true;
  }
  bool Abandoned() {
    std::lock_guard lock(mu_);
    return abandoned_;
  }
  /// Waits for the status (0 when the request failed before one arrived).
  int WaitStatus() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return status_ != 0 || finished_; });
    return status_;
  }
  void WaitFinished() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return finished_; });
  }
  /// The next line, or nullopt at the end of the body.
  std::optional<std::string> Next() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !lines_.empty() || finished_; });
    // Lines still queued after Finish are handed out first; only an empty queue means the end.
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }
  std::string Body() {
    std::lock_guard lock(mu_);
    return body_;
  }
  std::string Error() {
    std::lock_guard lock(mu_);
    return error_;
  }
  std::string RetryAfter() {
    std::lock_guard lock(mu_);
    return retry_after_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int status_ = 0;
  std::string retry_after_;
  std::string partial_;
  std::string body_;
  std::deque<std::string> lines_;
  bool finished_ = false;
  bool abandoned_ = false;
  std::string error_;
};

struct Target {
  std::string origin;  // scheme://host:port
  std::string path;    // .../chat/completions
};

// Splits a base URL after its host. "h:9000/v1/" gives origin "h:9000" and path
// "/v1/chat/completions"; a URL without a path gets /v1 by default.
Target ParseTarget(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  const auto scheme = url.find("://");
  // The search starts behind "://", whose own slashes would otherwise be taken for the start of
  // the path.
  const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash == std::string::npos) return {url, "/v1/chat/completions"};
  return {url.substr(0, slash), url.substr(slash) + "/chat/completions"};
}

// Runs on a detached thread, so it takes its own copies and a share of the queue and touches
// nothing owned by the request.
void ReadUpstream(std::shared_ptr<LineQueue> queue, Target target, std::string body) {
  httplib::Client client(target.origin);
  client.set_connection_timeout(10);
  client.set_read_timeout(300);
  httplib::Request req;
  req.method = "POST";
  req.path = target.path;
  req.body = std::move(body);
  req.set_header("Content-Type", "application/json");
  req.set_header("Accept", "text/event-stream");
  if (const auto key = dovrel::platform::GetEnv("DOVREL_UPSTREAM_KEY"); key && !key->empty()) {
    req.set_header("Authorization", "Bearer " + *key);
  }
  req.response_handler = [queue](const httplib::Response& r) {
    queue->SetStatus(r.status, r.get_header_value("Retry-After"));
    return true;
  };
  req.content_receiver = [queue](const char* data, size_t len, uint64_t, uint64_t) {
    queue->Push(std::string(data, len));
    // Returning false makes httplib cancel the transfer once the answer to our client has ended.
    return !queue->Abandoned();
  };
  auto result = client.send(req);
  queue->Finish(result ? "" : httplib::to_string(result.error()));
}

std::string UpstreamMessage(const std::string& body, int status) {
  auto parsed = api::Decode<api::ErrorBody>(body);
  if (parsed && !parsed->error.message.empty()) return "upstream: " + parsed->error.message;
  return fmt::format("upstream returned HTTP {}", status);
}

// Passes the upstream's data lines through; false when it broke off.
bool Relay(Service& service, LineQueue& queue, const ChatRequest& request, double cost, httplib::DataSink& sink) {
  int64_t written = 0;
  bool done = false;
  while (auto line = queue.Next()) {
    // Drops the blank separators and other SSE fields; the blank line is added again below.
    if (!line->starts_with("data: ")) continue;
    const std::string_view payload = std::string_view(*line).substr(6);
    // Held back, since the usage event has to go out before the closing line.
    if (payload == "[DONE]") {
      done = true;
      break;
    }
    // A rough token count: a 100-byte payload adds 12, one under 8 bytes adds 0.
    written += static_cast<int64_t>(payload.size()) / 8;  // JSON framing around the text
    const std::string out = *line + "\n\n";
    if (!sink.write(out.data(), out.size())) return false;
  }
  // A stream that ends without [DONE] but also without an error counts as complete. A broken one
  // returns here, before anything is charged.
  if (!done && !queue.Error().empty()) return false;
  int64_t prompt = 0;
  for (const auto& m : request.messages) prompt += EstimateTokens(m.content);
  const auto usage = service.state.Charge(prompt, std::max<int64_t>(1, written), cost);
  const std::string tail = UsageLine(usage) + std::string(kDoneLine);
  if (!sink.write(tail.data(), tail.size())) return false;
  sink.done();
  return true;
}

}  // namespace

void ForwardChat(Service& service, const ChatRequest& request, const CatalogueEntry& model, httplib::Response& res) {
  nlohmann::json body = {
      {"model", service.options.upstream_model.empty() ? request.model : service.options.upstream_model},
      {"messages", nlohmann::json::array()},
      {"stream", true}};
  for (const auto& m : request.messages) {
    body["messages"].push_back({{"role", m.role}, {"content", m.content}});
  }
  auto queue = std::make_shared<LineQueue>();
  std::thread(ReadUpstream, queue, ParseTarget(service.options.upstream), body.dump()).detach();

  const int status = queue->WaitStatus();
  // Status 0 means the reader finished without a response, so Error is already set.
  if (status == 0) {
    SendError(res, 502, "upstream_unreachable", "cannot reach upstream: " + queue->Error());
    return;
  }
  if (status != 200) {
    // The status arrives before the body, so the error text is complete only after Finish.
    queue->WaitFinished();
    if (auto retry = queue->RetryAfter(); !retry.empty()) res.set_header("Retry-After", retry);
    // A rate limit keeps its meaning, so clients wait and retry as they would with us.
    SendError(res, status, status == 429 ? "rate_limited" : "upstream_error", UpstreamMessage(queue->Body(), status));
    return;
  }
  res.set_header("Cache-Control", "no-cache");
  // The provider runs after this function has returned, hence the copied request and cost and the
  // shared queue; service is held by reference and must outlive the answer. The last callback
  // tells the reader to stop, also when the client leaves early.
  res.set_chunked_content_provider(
      "text/event-stream",
      [&service, queue, request, cost = model.cost_multiplier](size_t, httplib::DataSink& sink) {
        return Relay(service, *queue, request, cost, sink);
      },
      [queue](bool) { queue->Abandon(); });
}

}  // namespace dovrel::devserver
