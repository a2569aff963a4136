#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "config/config.hpp"
#include "history/codec.hpp"
#include "history/history.hpp"
#include "history/ids.hpp"
#include "platform/files.hpp"

namespace dovrel::history {

namespace fs = std::filesystem;

namespace {
constexpr unsigned kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;
}  // namespace

Result<std::string> Dir() {
  auto user = config::UserDir();
  if (!user) return Fail(user.error());
  return platform::JoinPath(*user, "sessions");
}

Result<> Save(Session& s) {
  if (s.messages.empty()) return {};
  auto folder = Dir();
  if (!folder) return Fail(folder.error());
  if (auto made = platform::MakeDirs(*folder, kFolderMode); !made) return made;
  s.updated = std::chrono::system_clock::now();
  if (s.title.empty()) s.title = Title(s.messages);
  s.id = ClaimID(*folder, s.id);
  auto text = Encode(s);
  if (!text) return Fail(text.error());
  if (auto written = platform::WriteFileAtomic(SessionPath(*folder, s.id), *text, kFileMode); !written) {
    return written;
  }
  MarkSaved(s.id);
  return {};
}

Result<std::vector<Session>> List(int limit) {
  auto folder = Dir();
  if (!folder) return Fail(folder.error());
  std::error_code ec;
  fs::directory_iterator it(fs::path(*folder), ec);
  if (ec == std::errc::no_such_file_or_directory) return std::vector<Session>{};
  if (ec) return Fail(fmt::format("read {}: {}", *folder, ec.message()));

  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Fail(fmt::format("read {}: {}", *folder, ec.message()));
    std::error_code type_ec;
    if (it->is_directory(type_ec) || it->path().extension() != ".json") continue;
    files.push_back(it->path());
  }
  std::ranges::sort(files);

  std::vector<Session> sessions;
  for (const fs::path& path : files) {
    auto text = platform::ReadFile(path.string());
    if (!text) continue;
    auto s = Decode(*text);
    if (!s || s->id.empty()) continue;
    sessions.push_back(std::move(*s));
  }
  std::ranges::stable_sort(sessions, std::greater<>{}, &Session::updated);
  if (limit > 0 && sessions.size() > static_cast<std::size_t>(limit)) {
    sessions.resize(static_cast<std::size_t>(limit));
  }
  return sessions;
}

}  // namespace dovrel::history
