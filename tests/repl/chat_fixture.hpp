// A chat screen on the test driver: with fake services (ScreenTest), or
// with the real ones talking to a loopback stand-in for the service, with a
// throw-away home folder for its saved conversations (ChatTest).
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "client/client.hpp"
#include "client/fake_service.hpp"
#include "client/memory_store.hpp"
#include "repl/fake_services.hpp"
#include "repl/model.hpp"
#include "runtime/driver.hpp"
#include "support/temp_home.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace dovrel::repl::testing {

using namespace std::chrono_literals;
using client::testing::FakeService;
using client::testing::Gate;

/// One "data: " line carrying an answer piece.
inline std::string Piece(std::string_view content, std::string_view reasoning = {}) {
  nlohmann::json delta = nlohmann::json::object();
  if (!content.empty()) delta["content"] = content;
  if (!reasoning.empty()) delta["reasoning"] = reasoning;
  return "data: " + nlohmann::json{{"choices", {{{"index", 0}, {"delta", delta}}}}}.dump() + "\n";
}

/// The usage line of a stream.
inline std::string UsageLine(const api::UsageDelta& u) {
  return "data: " + nlohmann::json{{"dovrel", u}}.dump() + "\n";
}

inline constexpr std::string_view kDone = "data: [DONE]\n";

/// `text` without its SGR sequences and the mark where the terminal's cursor goes.
inline std::string Plain(std::string_view text) {
  static const std::regex sgr("\x1b\\[[0-9;]*m");
  std::string plain = std::regex_replace(std::string(text), sgr, "");
  if (const auto at = plain.find(runtime::kCursorMark); at != std::string::npos) {
    plain.erase(at, runtime::kCursorMark.size());
  }
  return plain;
}

/// The start options of every test screen, in the project folder `cwd`.
inline Options ScreenOptions(std::string cwd) {
  Options opt;
  opt.styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  opt.model = "demo-chat";
  opt.cwd = std::move(cwd);
  opt.me.handle = "ada";
  opt.me.plan.name = "pro";
  opt.usage.credits_used = 10;
  opt.usage.credits_total = 100;
  opt.usage.credits_remaining = 90;
  return opt;
}

/// The screen on its driver, and what a test does with it.
class Screen {
 protected:
  /// A fresh chat screen on a fresh driver, as at start.
  void Restart() {
    d_.reset();
    m_ = std::make_unique<Model>(Context::Background(), opt_);
    d_ = std::make_unique<runtime::Driver>(*m_, runtime::WindowSizeMsg{80, 24});
    d_->Init();
  }
  void Stop() {
    d_.reset();
    m_.reset();  // cancels a turn still running; its task holds copies only
  }

  /// Opens a one-row menu, as the pickers do.
  void OpenMenu() {
    MenuItem row;
    row.label = "x";
    m_->menus.open = repl::Menu{"t", {row}, 0, PickCommand{}};
    m_->input.Blur();
  }

  void Key(const std::string& name) { d_->Send(runtime::KeyMsg{name, "", false}); }
  /// Types `text` into the input and presses enter, and lets what enter
  /// starts off the loop before the request itself run (here at once): the
  /// input kept for later runs, the files a request names read.
  void Submit(const std::string& text) {
    d_->Type(text);
    Key("enter");
    while ((m_->typing.history.keeper.Writing() || m_->turn.attaching) && d_->RunPending(1) > 0) {
    }
  }
  /// The streaming area and the open menu as the screen draws them.
  std::string LiveView() const { return m_->turn.View(m_->display, m_->chat.model_name); }
  std::string MenuView() const { return m_->menus.View(m_->display.s, m_->display.w, m_->display.h); }
  /// The input box as the screen draws it.
  std::string InputBox() const {
    return m_->typing.InputBox(m_->input, m_->turn.streaming || m_->compaction.running, m_->display.s, m_->display.w);
  }

  /// Delivers what the turn's stream posts until the turn has ended.
  void RunTurn() { d_->RunPending(); }

  Options opt_;
  std::unique_ptr<Model> m_;
  std::unique_ptr<runtime::Driver> d_;
};

/// The screen with fake services: no network, no home folder.
class ScreenTest : public ::testing::Test, protected Screen {
 protected:
  static constexpr std::string_view kCwd = "/home/ada/project";

  void SetUp() override {
    opt_ = ScreenOptions(std::string(kCwd));
    opt_.services = fake_.Make();
    Restart();
  }
  void TearDown() override { Stop(); }

  FakeServices fake_;
};

/// The screen with fake services in a throw-away home, for the effects on
/// the user's own files: the settings file and exports.
class HomeScreenTest : public dovrel::testing::TempHomeTest, protected Screen {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    start_dir_ = std::filesystem::current_path();
    opt_ = ScreenOptions(Cwd());
    opt_.services = fake_.Make();
    Restart();
  }
  void TearDown() override {
    Stop();
    std::filesystem::current_path(start_dir_);
    TempHomeTest::TearDown();
  }

  FakeServices fake_;
  std::filesystem::path start_dir_;
};

/// The screen with the real services against a loopback service and a
/// throw-away home.
class ChatTest : public dovrel::testing::TempHomeTest, protected Screen {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    client_ = client::Client::New(svc_.URL(),
                                  std::make_shared<client::MemoryStore>(client::testing::Pair("acc", "ref", 3600s)));
    opt_ = ScreenOptions(Cwd());
    opt_.services = RealServices(client_);
    Restart();
  }
  void TearDown() override {
    gate_.Release();
    Stop();
    // The client's pooled connection closes with its last holder; until then
    // the service's worker waits out its keep-alive (a second) on stopping.
    opt_.services = {};
    client_.reset();
    TempHomeTest::TearDown();
  }

  /// Answers every chat request with `body` at once.
  void Serve(std::string body, int status = 200, std::string retry_after = "") {
    svc_.Handle("POST", "/v1/chat/completions",
                [body, status, retry_after](const httplib::Request&, httplib::Response& res) {
                  res.status = status;
                  if (!retry_after.empty()) res.set_header("Retry-After", retry_after);
                  res.set_content(body, status == 200 ? "text/event-stream" : "application/json");
                });
  }
  /// Sends `head`, then holds the answer open until `gate_` is released, then `tail`.
  void ServeHeld(std::string head, std::string tail = std::string(kDone)) {
    svc_.Handle("POST", "/v1/chat/completions", [this, head, tail](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/event-stream", [this, head, tail](size_t, httplib::DataSink& sink) {
        if (!head.empty()) sink.write(head.data(), head.size());
        gate_.Wait();
        sink.write(tail.data(), tail.size());
        sink.done();
        return true;
      });
    });
  }
  static std::string ErrorBody(std::string_view code, std::string_view message) {
    return fmt::format(R"({{"error":{{"code":"{}","message":"{}"}}}})", code, message);
  }

  std::vector<std::string> SavedFiles() const {
    std::vector<std::string> out;
    const auto folder = std::filesystem::path(Home()) / ".dovrel" / "sessions";
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().string());
    return out;
  }
  /// The chat requests the service received, as JSON.
  std::vector<nlohmann::json> ChatRequests() const {
    std::vector<nlohmann::json> out;
    for (const auto& r : svc_.Seen()) {
      if (r.path == "/v1/chat/completions") out.push_back(nlohmann::json::parse(r.body));
    }
    return out;
  }

  Gate gate_;  // outlives the service, whose handlers wait on it
  FakeService svc_;
  std::shared_ptr<client::Client> client_;
};

}  // namespace dovrel::repl::testing
