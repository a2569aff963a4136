// POST /v1/chat/completions: plan and quota checks, the test faults, and the
// demo model's paced answer stream.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <thread>

#include "chat.hpp"
#include "sse.hpp"

namespace dovrel::devserver {

namespace {

// The parsed body is also handed back through `raw`, because Chat records it in the statistics. A
// message without a role or content gets an empty string, but one of the wrong type, such as
// content given as an array, throws and ends in the 400 below.
std::optional<ChatRequest> ParseChat(const httplib::Request& req, httplib::Response& res, nlohmann::json& raw) {
  try {
    raw = nlohmann::json::parse(req.body);
    ChatRequest chat{raw.at("model").get<std::string>(), {}};
    for (const auto& m : raw.at("messages")) {
      chat.messages.push_back({m.value("role", ""), m.value("content", "")});
    }
    return chat;
  } catch (const nlohmann::json::exception& e) {
    SendError(res, 400, "bad_request", std::string("invalid chat request: ") + e.what());
    return std::nullopt;
  }
}

// toupper is undefined for negative values, so each byte is taken as unsigned char first.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Answers the faults that refuse a request outright; true when it did.
bool RefuseByKnob(const Knobs& knobs, const ChatRequest& chat, httplib::Response& res) {
  // The faults "drop" and "hang" are not refusals: they fall through to false here and take effect
  // in WriteTurn, in the middle of the stream.
  const std::string& fault = knobs.chat_fault;
  if (fault == "rate_limited") {
    res.set_header("Retry-After", std::to_string(knobs.retry_after_s));
    SendError(res, 429, "rate_limited", "too many requests, slow down");
  } else if (fault == "quota_exceeded") {
    SendError(res, 402, "quota_exceeded", "you have used all credits of this period");
  } else if (fault == "model_not_allowed") {
    SendError(res, 403, "model_not_allowed", fmt::format("{} is not included in your plan", chat.model));
  } else if (fault == "status") {
    // With an empty message the status goes out without an error envelope, which lets a test see
    // how a client copes with a bare status.
    res.status = knobs.status;
    if (!knobs.message.empty()) SendError(res, knobs.status, "server_error", knobs.message);
  } else {
    return false;
  }
  return true;
}

// Answers requests the account may not make; true when it did.
bool RefuseByAccount(Service& service, const ChatRequest& chat, const CatalogueEntry* model, httplib::Response& res) {
  // The null check has to come first, as the later branches read the model; Chat relies on a false
  // result meaning that `model` is not null. An account on "free" (rank 0) asking for a "pro"
  // model (rank 1) is told that it needs the PRO plan and has FREE. Quota is looked at last, so a
  // plan problem is reported even when no credits are left.
  const std::string plan = service.state.PlanName();
  if (model == nullptr) {
    SendError(res, 404, "model_not_found", fmt::format("unknown model \"{}\"", chat.model));
  } else if (!model->available) {
    SendError(res, 404, "model_unavailable", fmt::format("{} is not available yet", chat.model));
  } else if (PlanRank(plan) < PlanRank(model->min_plan)) {
    SendError(res, 403, "model_not_allowed",
              fmt::format("{} needs the {} plan (you have {})", chat.model, Upper(model->min_plan), Upper(plan)));
  } else if (!service.state.QuotaLeft()) {
    SendError(res, 402, "quota_exceeded", "you have used all credits of this period");
  } else {
    return false;
  }
  return true;
}

// Everything the stream needs, held by value: the answer is written after Chat has returned, when
// its locals and the request can no longer be relied on.
struct Turn {
  std::string id;
  std::string model;
  double cost = 1.0;
  DemoAnswer answer;
  Knobs knobs;
};

// Writes the whole answer; false drops the connection (fault or shutdown).
bool WriteTurn(Service& service, const Turn& turn, httplib::DataSink& sink) {
  const Knobs& k = turn.knobs;
  int sent = 0;
  // Sends one chunk, reasoning or content. `sent` runs across both kinds, so fault_after counts
  // them together: with 3, three pieces go out and the fault strikes before the fourth. If the
  // answer has no more pieces than fault_after, the fault never happens.
  auto piece = [&](std::string_view content, std::string_view reasoning) {
    if (sent == k.fault_after) {
      if (k.chat_fault == "drop") return false;
      // After a hang the stream carries on with the same piece, unless Pause reports false, which
      // drops the connection.
      if (k.chat_fault == "hang" && !Pause(service, k.hang_ms)) return false;
    }
    // The pace is a gap between pieces, so the first one goes out without delay.
    if (sent > 0 && k.pace_ms > 0 && !Pause(service, k.pace_ms)) return false;
    const std::string line = ChunkLine(turn.id, turn.model, content, reasoning);
    ++sent;
    return sink.write(line.data(), line.size());
  };
  for (const auto& r : turn.answer.reasoning) {
    if (!piece("", r)) return false;
  }
  for (const auto& c : turn.answer.content) {
    if (!piece(c, "")) return false;
  }
  // Credits are charged only once all pieces are written, so a dropped answer costs nothing. The
  // charge has to come before the tail because the usage line carries its result; if writing the
  // tail then fails, the charge stands.
  const auto usage = service.state.Charge(turn.answer.prompt_tokens, turn.answer.completion_tokens, turn.cost);
  const std::string tail = FinishLine(turn.id, turn.model) + UsageLine(usage) + std::string(kDoneLine);
  if (!sink.write(tail.data(), tail.size())) return false;
  // Tells httplib that the body is complete; otherwise it would call the provider again and the
  // answer would repeat.
  sink.done();
  return true;
}

void Chat(Service& service, const httplib::Request& req, httplib::Response& res) {
  if (!Authorize(service, req, res)) return;
  nlohmann::json raw;
  auto request = ParseChat(req, res, raw);
  if (!request) return;
  // Counted before any refusal, so chats turned away by a fault, the plan or the quota show up in
  // the statistics too; unauthorized or unreadable requests do not.
  service.state.Count([&](Stats& s) {
    ++s.chats;
    s.last_chat = raw;
    s.last_user_agent = req.get_header_value("User-Agent");
  });
  // Read once per request. The same copy decides the refusal and travels in the Turn, so changing
  // the knobs does not affect an answer already under way.
  const Knobs knobs = service.state.TakeChatKnobs();
  if (RefuseByKnob(knobs, *request, res)) return;
  const CatalogueEntry* model = FindModel(request->model);
  if (RefuseByAccount(service, *request, model, res)) return;
  if (!service.options.upstream.empty()) {
    ForwardChat(service, *request, *model, res);
    return;
  }
  // Handlers run on several server threads, so the counter is atomic to keep the answer ids
  // unique.
  static std::atomic<int> counter = 0;
  auto turn = std::make_shared<Turn>(
      Turn{fmt::format("chatcmpl-{}", ++counter), request->model, model->cost_multiplier,
           Answer(request->model, model->reasoning, request->messages, knobs.pieces, knobs.answer, knobs.piece_bytes),
           knobs});
  res.set_header("Cache-Control", "no-cache");
  // The shared pointer is captured by value and keeps the Turn alive until the stream ends. One
  // call of the provider writes the whole answer.
  res.set_chunked_content_provider("text/event-stream", [&service, turn](size_t, httplib::DataSink& sink) {
    return WriteTurn(service, *turn, sink);
  });
}

}  // namespace

void AddChatRoutes(httplib::Server& server, Service& service) {
  server.Post("/v1/chat/completions",
              [&](const httplib::Request& req, httplib::Response& res) { Chat(service, req, res); });
}

}  // namespace dovrel::devserver
