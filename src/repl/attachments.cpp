// File attachments: the project file list behind the "@" completion, and the
// expansion of `@path` words into blocks appended to the request.
#include "repl/attachments.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/files.hpp"
#include "prompt/attachment.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kSkipDirs[] = {".git",  "node_modules", "dist",  "build",       "vendor", "bin", "obj",
                                          ".next", "target",       ".venv", "__pycache__", ".idea",  ".vs"};
/// Folders whose path below the root has this many separators are not entered.
constexpr int kMaxSeparators = 5;

bool Skipped(std::string_view name) {
  return std::find(std::begin(kSkipDirs), std::end(kSkipDirs), name) != std::end(kSkipDirs);
}

/// What a link leads to when it is a pipe, device or socket: reading one
/// might block or never end, so it is never offered. Only links are looked
/// behind; the listing says what everything else is.
bool LeadsToSpecial(const fs::path& file) {
  std::error_code ec;
  const fs::file_type type = fs::status(file, ec).type();
  return type == fs::file_type::fifo || type == fs::file_type::block || type == fs::file_type::character ||
         type == fs::file_type::socket;
}

struct Walker {
  using Entry = platform::FolderListing::Entry;
  std::vector<std::string>& out;
  WalkAhead* ahead = nullptr;  // set: what the walk read is recorded there

  /// Lists the folder `dir` whose path below the root is `rel` ("" for the
  /// root itself); false once the list is full or the walk cannot be recorded.
  bool Walk(const std::string& dir, const std::string& rel) {
    if (ahead && !Stamp(dir)) return false;
    auto listed = platform::ListFolder(dir);
    if (!listed) return true;  // unreadable: left out
    const platform::FolderListing& folder = *listed;
    std::vector<Entry>& entries = listed->entries;
    // Name order, sorted only as far as the list has room: a folder of
    // 100,000 files is not sorted whole for the 3,000 listed. Only when
    // those leave room (empty or skipped folders, pipes) is the next part
    // of the folder put in order.
    const auto by_name = [&](const Entry& a, const Entry& b) { return folder.Name(a) < folder.Name(b); };
    for (auto first = entries.begin(); first != entries.end();) {
      const auto room = static_cast<std::ptrdiff_t>(kMaxProjectFiles - out.size());
      const auto last = entries.end() - first > room ? first + room : entries.end();
      std::nth_element(first, last, entries.end(), by_name);
      std::sort(first, last, by_name);
      for (; first != last; ++first) {
        if (!Visit(dir, rel, folder.Name(*first), first->kind)) return false;
      }
    }
    return true;
  }

  /// Lists the entry `name` of `dir`; false once the list is full.
  bool Visit(const std::string& dir, const std::string& rel, std::string_view name, platform::EntryKind kind) {
    using platform::EntryKind;
    if (kind == EntryKind::Special) return true;
    std::string path = rel.empty() ? std::string(name) : rel + "/" + std::string(name);
    if (kind == EntryKind::Folder) {  // a link to a folder is not one: never followed
      if (Skipped(name) || std::count(path.begin(), path.end(), '/') >= kMaxSeparators) return true;
      return Walk(platform::JoinPath(dir, name), path);
    }
    if (kind == EntryKind::Link) {
      std::string link = platform::JoinPath(dir, name);
      const bool special = LeadsToSpecial(Utf8Path(link));
      if (ahead) ahead->links.emplace_back(std::move(link), !special);
      if (special) return true;
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    out.push_back(std::move(path));
    return out.size() < kMaxProjectFiles;
  }

  /// Stamps `dir` before it is read: a change after the stamp gives
  /// another, a change before it is in what is read. False when the stamp
  /// could not tell a later change.
  bool Stamp(const std::string& dir) {
    auto stamp = platform::StampFolder(dir);
    if (!stamp || stamp->fresh) {
      ahead->settled = false;
      return false;
    }
    ahead->folders.emplace_back(dir, *stamp);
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
  Walker{out}.Walk(std::string(root), "");
  return out;
}

WalkAhead WalkProjectAhead(std::string_view root) {
  WalkAhead out;
  Walker{out.files, &out}.Walk(std::string(root), "");
  if (!out.settled) out.files.clear();
  return out;
}

bool StillCurrent(const WalkAhead& walk) {
  if (!walk.settled) return false;
  for (const auto& [dir, stamp] : walk.folders) {
    auto now = platform::StampFolder(dir);
    if (!now || *now != stamp) return false;
  }
  return std::ranges::all_of(walk.links,
                             [](const auto& link) { return LeadsToSpecial(Utf8Path(link.first)) != link.second; });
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
    attached.emplace(path);
    std::error_code ec;
    if (Utf8Path(path).has_root_directory() && !fs::exists(file, ec)) {
      // "@/etc/hosts" means that file, which is not the project's to send.
      out.refused.push_back(style::Sanitize(std::string(path), false) + " (outside the project folder)");
      continue;
    }
    auto content = prompt::ReadAttachment(file);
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
