#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.hpp"

namespace dovrel::platform {

// Paths are UTF-8 inside the program; std::filesystem takes them as such
// only through char8_t (a plain string would be read in the Windows code page).
void RemoveStaleTemporaries(const std::string& dir, std::string_view base, std::chrono::seconds min_age) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::u8string_view utf8(reinterpret_cast<const char8_t*>(dir.data()), dir.size());
  fs::directory_iterator it(fs::path(utf8), ec), end;
  const auto now = fs::file_time_type::clock::now();
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::u8string name = entry.path().filename().u8string();
    if (!IsTemporaryName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), base)) continue;
    std::error_code fail;
    if (!entry.is_regular_file(fail)) continue;
    const auto written = entry.last_write_time(fail);
    if (fail || now - written < min_age) continue;
    fs::remove(entry.path(), fail);
  }
}

std::string LinkTarget(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p(std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) return path;
  // Follows every link on the way, also to a target that does not exist yet.
  const fs::path target = fs::weakly_canonical(p, ec);
  if (ec) return path;
  const std::u8string utf8 = target.u8string();
  return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

}  // namespace dovrel::platform
