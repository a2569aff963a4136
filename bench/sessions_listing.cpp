// Cost of finding saved conversations as their number grows: 1,000 and
// 10,000 conversation files (of 6 messages, about 2.5 KB each) in a
// throw-away home folder. Baseline, in the same run: reading and decoding
// every file, which is what listing cost before the index (the picker read
// all of them to show 30). Figures: the listing from the index when it is
// rebuilt (first run, or after the index was lost) and when it is current
// (every later run, the folder unchanged), when another instance has just
// saved a conversation (the folder's files are looked at, one is read),
// finding the newest conversation as `dovrel -c` does,
// and filtering by message text: the corpus read once when the first key is
// typed, then the time per key while "evict" is typed. Wall time of one
// thread; the files are in the page cache after the first pass.
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history/codec.hpp"
#include "history/history.hpp"
#include "history/search.hpp"
#include "platform/files.hpp"

namespace {

using namespace dovrel;
namespace fs = std::filesystem;

double Ms(const std::function<void()>& f, int runs = 1) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

void Fill(const fs::path& folder, int count) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const auto civil = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} + std::chrono::minutes{i};
    const std::time_t t = std::chrono::system_clock::to_time_t(civil);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char id[32];
    std::strftime(id, sizeof id, "%Y%m%d-%H%M%S", &tm);
    history::Session s{.id = id,
                       .title = fmt::format("conversation {} about the build", i),
                       .model = "swift",
                       .cwd = "/home/ada/project",
                       .updated = civil,
                       .messages = {}};
    for (int m = 0; m < 3; ++m) {
      s.messages.push_back({"user", fmt::format("question {} of {}: why does the linker fail on target {}? {}", m, i,
                                                i * 7 + m, std::string(300, 'q'))});
      s.messages.push_back({"assistant", fmt::format("Because the symbol is missing. {}", std::string(400, 'a'))});
    }
    if (i % 97 == 0) s.messages.back().content += " We should evict stale entries first.";
    (void)history::WriteSessionFile((folder / (std::string(id) + ".json")).string(), s, 0600);
  }
}

// The listing as it was: every file read and decoded, then sorted.
std::size_t DecodeAll(const fs::path& folder) {
  std::vector<history::Session> all;
  for (const auto& entry : fs::directory_iterator(folder)) {
    auto text = platform::ReadFile(entry.path().string());
    if (!text) continue;
    if (auto s = history::Decode(std::move(*text))) all.push_back(std::move(*s));
  }
  std::ranges::sort(all, std::greater<>{}, &history::Session::updated);
  return all.size();
}

void Measure(const fs::path& home, int count) {
  const fs::path folder = home / ".dovrel" / "sessions";
  fs::remove_all(home / ".dovrel");
  Fill(folder, count);
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours{1});
  DecodeAll(folder);  // into the page cache

  const double decode_all = Ms([&] { DecodeAll(folder); }, 3);
  fs::remove(folder.string() + ".index");
  const double rebuilt = Ms([] { (void)history::Summaries(); });
  const double current = Ms([] { (void)history::Summaries(); }, 5);
  const double newest = Ms([] { (void)history::Newest(); }, 5);
  auto one = history::Load(history::Summaries()->conversations.back().id);
  (void)history::WriteSessionFile((folder / (one->id + ".json")).string(), *one, 0600);
  const double after_save = Ms([] { (void)history::Summaries(); });

  auto listed = history::Summaries();
  std::vector<history::Searchable> corpus;
  const double corpus_ms = Ms([&] {
    for (const auto& c : listed->conversations) {
      if (auto s = history::Load(c.id)) corpus.push_back(history::MakeSearchable(*s));
    }
  });
  const std::string typed = "evict";
  std::size_t matches = 0;
  const double per_key = Ms([&] {
                           for (std::size_t n = 1; n <= typed.size(); ++n) {
                             const std::string q = history::Fold(typed.substr(0, n));
                             matches = 0;
                             for (const auto& c : corpus) matches += history::MatchLine(c, q).has_value() ? 1 : 0;
                           }
                         }) /
                         static_cast<double>(typed.size());

  fmt::print(
      "  {:>6} conversations  baseline decode-all {:7.1f} ms | index rebuilt {:7.1f} ms  current {:6.2f} ms "
      "({:5.0f}x faster)  after a save elsewhere {:6.2f} ms  newest {:5.2f} ms | filter: corpus {:6.1f} ms "
      "once, {:5.2f} ms per key ({} match)\n",
      count, decode_all, rebuilt, current, decode_all / current, after_save, newest, corpus_ms, per_key, matches);
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "dovrel-bench-sessions-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return 1;
  const fs::path home = tmpl;
  ::setenv("HOME", home.c_str(), 1);
  fmt::print("saved conversations: listing, newest and filter (wall ms, one thread, files in the page cache)\n");
  for (int count : {100, 1000, 10000}) Measure(home, count);
  fs::remove_all(home);
  return 0;
}
