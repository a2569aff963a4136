// File attachments: the project file list behind the "@" completion, and the
// expansion of `@path` words into blocks appended to the request.
#include "repl/attachments.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "prompt/attachment.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kSkipDirs[] = {".git", "node_modules", "dist",  "build",       "vendor", "bin", "obj",
                                          ".next", "target",      ".venv", "__pycache__", ".idea",  ".vs"};
/// Folders whose path below the root has this many separators are not entered.
constexpr int kMaxSeparators = 5;

bool Skipped(std::string_view name) {
  return std::find(std::begin(kSkipDirs), std::end(kSkipDirs), name) != std::end(kSkipDirs);
}

/// Pipes, devices and sockets (or links to them): reading one might block or
/// never end, so they are never offered.
bool Special(const fs::directory_entry& e) {
  std::error_code ec;
  const fs::file_type type = e.status(ec).type();
  return type == fs::file_type::fifo || type == fs::file_type::block || type == fs::file_type::character ||
         type == fs::file_type::socket;
}

struct Walker {
  std::vector<std::string>& out;

  /// Lists the folder `dir` whose path below the root is `rel` ("" for the
  /// root itself); false once the list is full.
  bool Walk(const fs::path& dir, const std::string& rel) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return true;  // unreadable: left out
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
      return PathText(a.path().filename()) < PathText(b.path().filename());
    });
    for (const fs::directory_entry& e : entries) {
      const std::string name = PathText(e.path().filename());
      std::string path = rel.empty() ? name : rel + "/" + name;
      // A link counts as what it is, not what it points to: never followed.
      const bool folder = !e.is_symlink(ec) && e.is_directory(ec);
      if (folder) {
        if (Skipped(name) || std::count(path.begin(), path.end(), '/') >= kMaxSeparators) continue;
        if (!Walk(e.path(), path)) return false;
        continue;
      }
      if (Special(e)) continue;
      std::replace(path.begin(), path.end(), '\\', '/');
      out.push_back(std::move(path));
      if (out.size() >= kMaxProjectFiles) return false;
    }
    return true;
  }
};

/// Words separated by ASCII white space.
std::vector<std::string_view> Words(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  std::vector<std::string_view> out;
  size_t pos = text.find_first_not_of(blanks);
  while (pos != std::string_view::npos) {
    const size_t end = text.find_first_of(blanks, pos);
    out.push_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    pos = text.find_first_not_of(blanks, end == std::string_view::npos ? text.size() : end);
  }
  return out;
}

}  // namespace

std::vector<std::string> WalkProject(std::string_view root) {
  std::vector<std::string> out;
  Walker{out}.Walk(Utf8Path(root), "");
  return out;
}

std::string_view LastWord(std::string_view text) {
  const auto cut = text.find_last_of(" \n");
  return cut == std::string_view::npos ? text : text.substr(cut + 1);
}

Expansion ExpandFiles(std::string_view text, std::string_view cwd) {
  Expansion out{.prompt = std::string(text), .files = {}, .refused = {}};
  std::set<std::string, std::less<>> attached;
  std::string blocks;
  for (std::string_view word : Words(text)) {
    if (word.size() < 2 || word.front() != '@') continue;
    std::string_view path = word.substr(1);
    while (!path.empty() && std::string_view(",.;:!?)").find(path.back()) != std::string_view::npos) {
      path.remove_suffix(1);
    }
    if (path.empty() || attached.contains(path)) continue;
    // Always below the project folder, even for a path that looks absolute;
    // ".." steps out of it as usual.
    const fs::path file = (Utf8Path(cwd) / Utf8Path(path).relative_path()).lexically_normal();
    auto content = prompt::ReadAttachment(file);
    attached.emplace(path);
    if (!content) {
      // A path is echoed as typed: it may hold anything, and reaches the screen.
      out.refused.push_back(style::Sanitize(std::string(path), false) + " (" + content.error().Message() + ")");
      continue;
    }
    out.files.emplace_back(path);
    blocks += prompt::AttachmentBlock(path, *content);
  }
  out.prompt += blocks;
  return out;
}

}  // namespace dovrel::repl
