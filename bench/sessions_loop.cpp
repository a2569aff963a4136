// The chat screen's update loop while /sessions opens over 10,000 saved
// conversations (and 1,000), in process and without a terminal: the screen
// runs on the real services over a throw-away home folder, every message
// is handled as the runtime would, and each call of the screen's Update is
// timed. Printed: the longest Update (the loop's longest stall) from enter
// on "/sessions" to the rows, and while "evict" is typed into the picker,
// and the time from enter to the first rows. Before, in the same run: the
// listing the update loop itself ran when /sessions opened (every file read
// and decoded there, then the 30 newest kept), which was its stall.
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "history/codec.hpp"
#include "history/history.hpp"
#include "platform/files.hpp"
#include "repl/model.hpp"
#include "runtime/driver.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace {

using namespace dovrel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The screen, its every Update timed.
struct Timed final : runtime::Model {
  explicit Timed(repl::Model& m) : inner(m) {}
  runtime::Cmd Init() override { return inner.Init(); }
  runtime::Cmd Update(const runtime::Msg& msg) override {
    const auto start = Clock::now();
    runtime::Cmd cmd = inner.Update(msg);
    longest = std::max(longest, Clock::now() - start);
    return cmd;
  }
  std::string View() const override { return inner.View(); }
  repl::Model& inner;
  Clock::duration longest{};
};

void Fill(const fs::path& folder, int count) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const auto at = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} + std::chrono::minutes{i};
    const std::string id =
        fmt::format("2024{:02}{:02}-{:02}{:02}00", 1 + i / 44640 % 12, 1 + i / 1440 % 28, i / 60 % 24, i % 60);
    history::Session s{.id = id,
                       .title = fmt::format("conversation {} about the build", i),
                       .model = "swift",
                       .cwd = "/home/ada/project",
                       .updated = at,
                       .messages = {}};
    for (int m = 0; m < 3; ++m) {
      s.messages.push_back(
          {"user", fmt::format("question {} of {}: why does the linker fail? {}", m, i, std::string(300, 'q'))});
      s.messages.push_back({"assistant", fmt::format("Because the symbol is missing. {}", std::string(400, 'a'))});
    }
    if (i % 97 == 0) s.messages.back().content += " We should evict stale entries first.";
    (void)history::WriteSessionFile((folder / (id + ".json")).string(), s, 0600);
  }
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours{1});
}

// What the update loop did when /sessions opened, before the index.
double OldListing(const fs::path& folder) {
  const auto start = Clock::now();
  std::vector<history::Session> all;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::ranges::sort(files);
  for (const fs::path& p : files) {
    auto text = platform::ReadFile(p.string());
    if (!text) continue;
    if (auto s = history::Decode(std::move(*text))) all.push_back(std::move(*s));
  }
  std::ranges::stable_sort(all, std::greater<>{}, &history::Session::updated);
  all.resize(std::min<std::size_t>(all.size(), 30));
  return Ms(Clock::now() - start);
}

void Measure(const fs::path& home, int count) {
  const fs::path folder = home / ".dovrel" / "sessions";
  fs::remove_all(home / ".dovrel");
  Fill(folder, count);
  (void)history::Summaries();  // the index as any earlier run leaves it
  const double before = OldListing(folder);

  repl::Options opt;
  opt.styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  opt.model = "swift";
  opt.cwd = home.string();
  opt.services = repl::RealServices(nullptr);
  repl::Model screen(Context::Background(), opt);
  Timed timed(screen);
  runtime::Driver d(timed, runtime::WindowSizeMsg{120, 40});
  d.Init();
  timed.longest = {};

  const auto start = Clock::now();
  d.Type("/sessions\r");
  d.RunPending();
  const double to_rows = Ms(Clock::now() - start);
  const double open_stall = Ms(timed.longest);
  const bool shown = d.View().find("conversation") != std::string::npos;

  timed.longest = {};
  const auto first_key = Clock::now();
  d.Type("e");
  d.RunPending();
  const double first = Ms(Clock::now() - first_key);
  const auto typing = Clock::now();
  for (char c : std::string("vict")) {
    d.Type(std::string(1, c));
    d.RunPending();
  }
  const double typed = Ms(Clock::now() - typing) / 4;
  fmt::print(
      "  {:>6} conversations  before: the loop stalled {:7.1f} ms | after: longest Update {:5.2f} ms while "
      "opening, {:5.2f} ms while typing; rows after {:6.1f} ms{}; filter: first key {:6.1f} ms (reads the "
      "text), then {:5.1f} ms per key\n",
      count, before, open_stall, Ms(timed.longest), to_rows, shown ? "" : " (NOT SHOWN)", first, typed);
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "dovrel-bench-loop-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return 1;
  const fs::path home = tmpl;
  ::setenv("HOME", home.c_str(), 1);
  fmt::print("the update loop while /sessions opens (wall ms; background work run inline after each message)\n");
  for (int count : {1000, 10000}) Measure(home, count);
  fs::remove_all(home);
  return 0;
}
