#include "client/http.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "core/quote.hpp"
#include "platform/terminal_info.hpp"

namespace dovrel::client::http {
namespace {

// curl_global_init is paid for by the first request, not by program start:
// most runs (version, config, a cancelled start) never talk to the service.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Longest single wait; curl shortens it for its own timers, and a cancelled
// Context interrupts it through curl_multi_wakeup, so it only bounds how long
// a quiet connection sleeps between checks of nothing in particular.
constexpr int kPollMillis = 30000;
constexpr size_t kMaxIdleSlots = 4;

struct Slot {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
};

void Destroy(Slot s) {
  if (s.easy) curl_easy_cleanup(s.easy);
  if (s.multi) curl_multi_cleanup(s.multi);
}

bool EqualFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// Lets another thread interrupt curl_multi_poll; detached before the multi
// handle goes back to the pool so a late cancellation cannot touch it.
struct Waker {
  std::mutex mu;
  CURLM* multi = nullptr;

  void Wake() {
    std::lock_guard lock(mu);
    if (multi) curl_multi_wakeup(multi);
  }
  void Detach() {
    std::lock_guard lock(mu);
    multi = nullptr;
  }
};

// Loopback requests never go through a proxy from the environment: a
// proxy cannot reach this machine's own services anyway.
bool IsLoopback(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h(curl_url(), &curl_url_cleanup);
  if (!h || curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* raw = nullptr;
  if (curl_url_get(h.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK) return false;
  std::string host = raw;
  curl_free(raw);
  return EqualFold(host, "localhost") || host.starts_with("127.") || host == "[::1]";
}

// curl's words with the first letter lowered as this program's messages are
// ("Connection timed out" → "connection timed out"), but an acronym keeps
// its case: "SSL certificate problem" stays as curl wrote it.
std::string LowerFirstWord(std::string text) {
  auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  if (text.size() >= 2 && !lower(text[0]) && lower(text[1])) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

FailureKind KindOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return FailureKind::Certificate;
    default:
      return FailureKind::Other;
  }
}

std::string Getenv(std::string_view name) { return platform::GetEnv(name).value_or(""); }

using SteadyClock = std::chrono::steady_clock;

}  // namespace

void TrustFromEnvironment(Options& options, std::string_view ca_file) {
  for (std::string file : {std::string(ca_file), Getenv("CURL_CA_BUNDLE"), Getenv("SSL_CERT_FILE")}) {
    if (file.empty()) continue;
    options.ca_file = std::move(file);
    break;
  }
  options.ca_dir = Getenv("SSL_CERT_DIR");
}

// Idle multi/easy pairs; a pair keeps its open connection, so the next
// request to the same host skips the TCP and TLS handshakes.
struct Transport::Pool {
  std::mutex mu;
  std::vector<Slot> idle;

  ~Pool() {
    for (Slot s : idle) Destroy(s);
  }

  Result<Slot> Take() {
    {
      std::lock_guard lock(mu);
      if (!idle.empty()) {
        Slot s = idle.back();
        idle.pop_back();
        return s;
      }
    }
    GlobalInit();
    Slot s{curl_multi_init(), curl_easy_init()};
    if (!s.multi || !s.easy) {
      Destroy(s);
      return Fail("cannot create HTTP handle");
    }
    return s;
  }

  void Give(Slot s) {
    curl_easy_reset(s.easy);
    std::lock_guard lock(mu);
    if (idle.size() < kMaxIdleSlots) {
      idle.push_back(s);
      return;
    }
    Destroy(s);
  }
};

class Transfer {
 public:
  Transfer(std::shared_ptr<Transport::Pool> pool, Slot slot, Context ctx, Request req, const Options& options)
      : pool_(std::move(pool)), slot_(slot), ctx_(std::move(ctx)), req_(std::move(req)), options_(options) {}
  ~Transfer() { Close(); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  Result<> Start();
  Result<> WaitHeaders();
  Result<std::string_view> Next();
  void Close();

  int Status() const { return status_; }
  std::optional<std::string> Header(std::string_view name) const {
    for (const auto& [k, v] : headers_) {
      if (EqualFold(k, name)) return v;
    }
    return std::nullopt;
  }

 private:
  static size_t OnHeader(char* data, size_t size, size_t n, void* self);
  static size_t OnBody(char* data, size_t size, size_t n, void* self);

  template <class Ready>
  Result<> Pump(Ready ready);
  void CollectDone();
  Error TransportFailure() const;
  Error IdleFailure() const;
  void SetLimitsAndTrust();
  void ReleaseSentBody();

  std::shared_ptr<Transport::Pool> pool_;
  Slot slot_;
  Context ctx_;
  Request req_;
  Options options_;
  SteadyClock::time_point last_byte_ = SteadyClock::now();
  curl_slist* header_list_ = nullptr;
  std::shared_ptr<Waker> waker_ = std::make_shared<Waker>();
  int on_done_id_ = -1;
  bool attached_ = false;
  bool closed_ = false;
  bool performed_ = false;  // curl has been driven once: wait before driving it again

  int status_ = 0;
  bool headers_done_ = false;
  std::vector<std::pair<std::string, std::string>> headers_;
  // The write callback appends to incoming_; Next() swaps it with handed_, so
  // both keep their capacity and a steady stream allocates nothing per piece.
  std::string incoming_;
  std::string handed_;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  char errbuf_[CURL_ERROR_SIZE] = {};
};

Result<> Transfer::Start() {
  CURL* e = slot_.easy;
  curl_easy_setopt(e, CURLOPT_URL, req_.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  if (IsLoopback(req_.url)) curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf_);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  SetLimitsAndTrust();

  if (req_.method == "GET" && !req_.body) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    if (req_.method == "POST") {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
    } else {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req_.method.c_str());
    }
    curl_off_t size = req_.body ? static_cast<curl_off_t>(req_.body->size()) : 0;
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, size);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, req_.body ? req_.body->c_str() : "");
    // curl would label a body-less POST as a form; the service gets no type then.
    if (!req_.body) req_.headers.emplace_back("Content-Type:");
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  req_.headers.emplace_back("Expect:");
  for (const std::string& h : req_.headers) {
    curl_slist* next = curl_slist_append(header_list_, h.c_str());
    if (!next) return Fail("cannot build HTTP request headers");
    header_list_ = next;
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list_);

  if (CURLMcode mc = curl_multi_add_handle(slot_.multi, e); mc != CURLM_OK) {
    return Fail(curl_multi_strerror(mc));
  }
  attached_ = true;
  waker_->multi = slot_.multi;
  on_done_id_ = ctx_.OnDone([w = waker_] { w->Wake(); });
  return {};
}

void Transfer::SetLimitsAndTrust() {
  CURL* e = slot_.easy;
  if (options_.connect.count() > 0) {
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect.count()));
  }
  if (!req_.streamed && options_.total.count() > 0) {
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total.count()));
  }
  // Verification stays on whatever is trusted: only the anchors change.
  if (!options_.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.ca_file.c_str());
  if (!options_.ca_dir.empty()) curl_easy_setopt(e, CURLOPT_CAPATH, options_.ca_dir.c_str());
  // A proxy's answer to CONNECT is not the service's: its status line must
  // not pass for the answer's, so a refused tunnel stays a transport failure.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

size_t Transfer::OnHeader(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  t->last_byte_ = SteadyClock::now();
  std::string_view line = Trim(std::string_view(data, size * n));
  if (line.starts_with("HTTP/")) {
    // A new status line (after a 100 Continue, say) starts a fresh header set.
    t->headers_.clear();
    t->status_ = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view code = line.substr(space + 1, 3);
      for (char c : code) {
        if (c < '0' || c > '9') break;
        t->status_ = t->status_ * 10 + (c - '0');
      }
    }
  } else if (line.empty()) {
    if (t->status_ >= 200) t->headers_done_ = true;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    t->headers_.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  }
  return size * n;
}

size_t Transfer::OnBody(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  t->last_byte_ = SteadyClock::now();
  t->incoming_.append(data, size * n);
  return size * n;
}

void Transfer::CollectDone() {
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(slot_.multi, &left)) {
    if (m->msg == CURLMSG_DONE && m->easy_handle == slot_.easy) {
      done_ = true;
      result_ = m->data.result;
    }
  }
}

// curl is driven perform, wait, perform, ...: after a perform has handed out
// what the socket held, another one before waiting would only find it empty
// (a poll and a read for nothing on every piece of a slow stream). curl's
// own timers, data it still holds included, cut the wait short.
template <class Ready>
Result<> Transfer::Pump(Ready ready) {
  for (;;) {
    if (ready() || done_) return {};
    if (ctx_.Done()) return Fail(ctx_.Err());
    if (performed_) {
      auto wait = std::chrono::milliseconds(kPollMillis);
      if (options_.idle.count() > 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(last_byte_ + options_.idle - SteadyClock::now());
        if (left.count() <= 0) return Fail(IdleFailure());
        wait = std::min(wait, left);
      }
      if (CURLMcode mc = curl_multi_poll(slot_.multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
          mc != CURLM_OK) {
        return Fail(curl_multi_strerror(mc));
      }
      if (ctx_.Done()) return Fail(ctx_.Err());
    }
    int running = 0;
    if (CURLMcode mc = curl_multi_perform(slot_.multi, &running); mc != CURLM_OK) {
      return Fail(curl_multi_strerror(mc));
    }
    performed_ = true;
    CollectDone();
  }
}

Error Transfer::TransportFailure() const {
  std::string text = errbuf_[0] != '\0' ? std::string(Trim(errbuf_)) : curl_easy_strerror(result_);
  // This curl reports a header block past its limit (100 KB) as running out
  // of memory, which would send the user looking in the wrong place.
  if (result_ == CURLE_OUT_OF_MEMORY && !headers_done_) text = "the answer's headers are too large";
  return Error::WithPayload(LowerFirstWord(std::move(text)), Failure{KindOf(result_)});
}

Error Transfer::IdleFailure() const {
  auto seconds = std::chrono::duration<double>(options_.idle).count();
  return Error::WithPayload(fmt::format("nothing received for {:g} s", seconds), Failure{FailureKind::Timeout});
}

Result<> Transfer::WaitHeaders() {
  if (auto ok = Pump([this] { return headers_done_; }); !ok) return ok;
  if (!headers_done_) {
    if (result_ != CURLE_OK) return Fail(TransportFailure());
    // Finished without a header block curl showed us; trust curl's status.
    long code = 0;
    curl_easy_getinfo(slot_.easy, CURLINFO_RESPONSE_CODE, &code);
    status_ = static_cast<int>(code);
    headers_done_ = true;
  }
  ReleaseSentBody();
  return {};
}

// Once the answer has begun, curl sends nothing again (no redirects or
// authentication rounds are asked of it; a resend is its caller's, with
// the caller's own body): a body sent whole need not stay for an answer
// that may stream for minutes, and a long conversation's is megabytes.
void Transfer::ReleaseSentBody() {
  if (!req_.body) return;
  curl_off_t sent = 0;
  if (curl_easy_getinfo(slot_.easy, CURLINFO_SIZE_UPLOAD_T, &sent) != CURLE_OK) return;
  if (sent == static_cast<curl_off_t>(req_.body->size())) req_.body.reset();
}

Result<std::string_view> Transfer::Next() {
  if (closed_) return std::string_view{};
  handed_.clear();
  if (auto ok = Pump([this] { return !incoming_.empty(); }); !ok) {
    return std::unexpected(ok.error());
  }
  if (!incoming_.empty()) {
    std::swap(incoming_, handed_);
    return std::string_view(handed_);
  }
  if (result_ != CURLE_OK) return Fail(TransportFailure());
  return std::string_view{};
}

void Transfer::Close() {
  if (closed_) return;
  closed_ = true;
  if (on_done_id_ >= 0) ctx_.RemoveOnDone(on_done_id_);
  waker_->Detach();
  if (attached_) curl_multi_remove_handle(slot_.multi, slot_.easy);
  curl_slist_free_all(header_list_);
  header_list_ = nullptr;
  pool_->Give(slot_);
}

Result<> CheckURL(std::string_view url) {
  GlobalInit();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h(curl_url(), &curl_url_cleanup);
  if (!h) return Fail("cannot create URL handle");
  std::string text(url);
  if (CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK) {
    return Fail(fmt::format("parse {}: {}", QuoteShort(url), curl_url_strerror(rc)));
  }
  char* scheme = nullptr;
  curl_url_get(h.get(), CURLUPART_SCHEME, &scheme, 0);
  std::string s = scheme ? scheme : "";
  curl_free(scheme);
  if (s != "http" && s != "https") {
    return Fail(fmt::format("parse {}: unsupported protocol scheme {}", QuoteShort(url), QuoteShort(s)));
  }
  return {};
}

Response::Response(std::unique_ptr<Transfer> t) : t_(std::move(t)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

int Response::Status() const { return t_->Status(); }
std::optional<std::string> Response::Header(std::string_view name) const { return t_->Header(name); }
Result<std::string_view> Response::Next() { return t_->Next(); }
void Response::Close() { t_->Close(); }

Result<std::string> Response::ReadAll(size_t limit) {
  std::string out;
  while (out.size() < limit) {
    auto piece = t_->Next();
    if (!piece) {
      t_->Close();
      return std::unexpected(piece.error());
    }
    if (piece->empty()) break;
    out.append(piece->substr(0, limit - out.size()));
  }
  t_->Close();
  return out;
}

Transport::Transport(Options options) : pool_(std::make_shared<Pool>()), options_(std::move(options)) {}
Transport::~Transport() = default;

Result<Response> Transport::Do(const Context& ctx, Request req) {
  auto slot = pool_->Take();
  if (!slot) return std::unexpected(slot.error());
  auto t = std::make_unique<Transfer>(pool_, *slot, ctx, std::move(req), options_);
  if (auto ok = t->Start(); !ok) return std::unexpected(ok.error());
  if (auto ok = t->WaitHeaders(); !ok) return std::unexpected(ok.error());
  return Response(std::move(t));
}

}  // namespace dovrel::client::http
