/*
 * Does path handling, folder listing, whole-file reading and atomic replacement through Win32,
 * widening narrow paths on the way in. A replacement goes to a new temporary file in the target's
 * folder, is flushed and closed, and is then renamed over the target, so a failure on the way
 * leaves the old content in place. WriteFileAtomic is the one-piece form of WriteFileAtomicPieces.
 * IsTemporaryName recognises the names CreateTemporary makes, so those two must change together.
 */
#include "platform/files.hpp"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/windows/handle.hpp"
#include "platform/windows/wide.hpp"

namespace dovrel::platform {

using windows::Narrow;
using windows::SysError;
using windows::Widen;

const Error ErrNotExist = Error::Sentinel("no such file or directory");

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

using windows::Handle;

// A new temporary file beside `target`, named by process id and a
// per-process counter, so two threads writing the same file never share one.
// A name already taken (left by a process that died mid-write, whose id
// Windows has since handed to this one) is skipped, not an error.
HANDLE CreateTemporary(const std::wstring& target, std::wstring& tmp) {
  static std::atomic<unsigned> serial = 0;
  constexpr int kTries = 1000;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int i = 0; i < kTries; ++i) {
    tmp = target + L".dovrel-tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(serial++);
    h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a taken name is worth another try. Any other failure ends the loop at once, with the
    // error code left for the caller to read.
    if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return h;
}

}  // namespace

// An empty folder adds no separator, so "" and "a" give "a", not "\a".
std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (!IsSeparator(out.back())) out += '\\';
  out += name;
  return out;
}

// "C:\a\b" gives "C:\a", "C:\a" gives "C:\" and a bare "a" gives ".". A root such as "C:\" is its
// own parent.
std::string ParentDir(std::string_view path) {
  auto sep = path.find_last_of("\\/");
  if (sep == std::string_view::npos) return ".";
  // Keep the root of "C:\" and "\" whole.
  if (sep == 0 || (sep == 2 && path[1] == ':')) return std::string(path.substr(0, sep + 1));
  return std::string(path.substr(0, sep));
}

Result<FolderListing> ListFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::directory_iterator it(std::filesystem::path(Widen(path)), ec);
  if (ec) return Fail("open folder " + path + ": " + ec.message());
  FolderListing out;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // The kind comes with the listing; a link counts as what it is, not
    // what it points to, and anything else is looked behind by the caller.
    const bool link = it->is_symlink(ec);
    const EntryKind kind = link                      ? EntryKind::Link
                           : it->is_directory(ec)    ? EntryKind::Folder
                           : it->is_regular_file(ec) ? EntryKind::File
                                                     : EntryKind::Link;
    out.Add(Narrow(it->path().filename().native()), kind);
  }
  return out;
}

Result<std::string> CurrentDir() {
  DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring buf(n, L'\0');
  // The first call counts the terminating null and the second does not, so the resize below cuts
  // it off.
  n = n == 0 ? 0 : ::GetCurrentDirectoryW(n, buf.data());
  if (n == 0) return Fail(SysError("getcwd", "", ::GetLastError()));
  buf.resize(n);
  return Narrow(buf);
}

Result<bool> PathExists(const std::string& path) {
  if (::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD code = ::GetLastError();
  // Only these two codes mean the path is absent; others, such as access denied, are returned as
  // errors instead of "no".
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
  return Fail(SysError("stat", path, code));
}

Result<std::string> ReadFile(const std::string& path) {
  Handle f{::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!f.Valid()) return Fail(SysError("open", path, ::GetLastError()));
  std::string out;
  char buf[16384];
  for (;;) {
    DWORD n = 0;
    // The leading :: is needed: without it the name would mean the ReadFile defined here.
    if (!::ReadFile(f.Get(), buf, sizeof buf, &n, nullptr)) {
      return Fail(SysError("read", path, ::GetLastError()));
    }
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

Result<> MakeDirs(const std::string& path, unsigned) {
  if (path.empty()) return {};
  DWORD attrs = ::GetFileAttributesW(Widen(path).c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {};
    return Fail(SysError("mkdir", path, ERROR_DIRECTORY));
  }
  std::string parent = ParentDir(path);
  // With only "C:\" present, "C:\a\b" first makes "C:\a" and then itself. A root, being its own
  // parent, and "." end the climb.
  if (parent != path && parent != ".") {
    if (auto r = MakeDirs(parent, 0); !r) return r;
  }
  // Another thread or process may create the folder after the check above, so finding it there is
  // success.
  if (!::CreateDirectoryW(Widen(path).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return Fail(SysError("mkdir", path, ::GetLastError()));
  }
  return {};
}

// For base "a.txt", "a.txt.dovrel-tmp-412-7" matches; "a.txt.dovrel-tmp-412" has no serial and
// does not.
bool IsTemporaryName(std::string_view name, std::string_view base) {
  // base + the mark + process id + "-" + serial: two runs of digits.
  auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  constexpr std::string_view kMark = ".dovrel-tmp-";
  if (!name.starts_with(base) || name.substr(base.size(), kMark.size()) != kMark) return false;
  std::string_view tail = name.substr(base.size() + kMark.size());
  auto dash = tail.find('-');
  return dash != std::string_view::npos && digits(tail.substr(0, dash)) && digits(tail.substr(dash + 1));
}

Result<> WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  return WriteFileAtomicPieces(path, [data](const PieceWriter& write) { return write(data); }, mode);
}

Result<> WriteFileAtomicPieces(const std::string& path, const std::function<Result<>(const PieceWriter&)>& produce,
                               unsigned) {
  const std::string dir = ParentDir(path);
  RemoveStaleTemporaries(dir, path.substr(path.find_last_of("/\\") + 1));  // npos + 1 == 0
  std::wstring target = Widen(path);
  std::wstring tmp;
  Handle f{CreateTemporary(target, tmp)};
  if (!f.Valid()) {
    return Fail(SysError("create temporary file for", path, ::GetLastError()));
  }
  // The temporary was opened without sharing, so it must be closed before it can be deleted.
  auto discard = [&](Error e) {
    f.Close();
    ::DeleteFileW(tmp.c_str());
    return Fail(std::move(e));
  };
  auto write = [&](std::string_view data) -> Result<> {
    while (!data.empty()) {
      DWORD n = 0;
      // WriteFile takes a 32-bit length, so 3 GiB goes out in 1 GiB pieces; the loop advances by
      // n, the bytes really written.
      DWORD chunk = data.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(data.size());
      if (!::WriteFile(f.Get(), data.data(), chunk, &n, nullptr)) {
        return Fail(SysError("write", path, ::GetLastError()));
      }
      data.remove_prefix(n);
    }
    return {};
  };
  if (auto r = produce(write); !r) return discard(r.error());
  // The data should reach the disk before the rename, or a power loss could leave the target's
  // name on incomplete content.
  if (!::FlushFileBuffers(f.Get())) return discard(SysError("sync", path, ::GetLastError()));
  // An open, unshared handle would make the rename fail.
  f.Close();
  // Unlike POSIX rename, MoveFileEx replaces an existing file only when asked.
  if (!::MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Saved first, since DeleteFileW may overwrite the last error.
    DWORD code = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    return Fail(SysError("rename", path, code));
  }
  return {};
}

}  // namespace dovrel::platform
