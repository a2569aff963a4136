/*
 * Reads regular files up to a size limit and reports sizes and modification times as FileStamp
 * values. ReadRegularFile checks type and size on the same handle it then reads from, so the
 * checks and the data concern the same file. ListStamped and StatFile fill the stamp by the same
 * rules, one from a folder listing and the other from a single path, and should be changed
 * together.
 */
#include "platform/regular_file.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/windows/handle.hpp"
#include "platform/windows/wide.hpp"

namespace dovrel::platform {

using windows::SysError;
using windows::Widen;

namespace {

using windows::Handle;

// FILETIME counts 100 ns from 1601; the stamp counts ns from 1970.
std::int64_t UnixNanoseconds(FILETIME t) {
  // The tick count at 1970. One second later, 116444736010000000 minus this is 10000000 ticks,
  // which times 100 is 1000000000 ns; earlier times come out negative.
  constexpr std::int64_t kEpochDifference = 116444736000000000LL;
  const std::int64_t ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return (ticks - kEpochDifference) * 100;
}

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

}  // namespace

Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes) {
  Handle f{::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!f.Valid()) return Fail(SysError("open", path, ::GetLastError()));
  // Pipes and consoles are not disk files; a folder cannot be opened this way.
  if (::GetFileType(f.Get()) != FILE_TYPE_DISK) return Fail(Error::Wrap("read " + path, ErrNotRegular));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(f.Get(), &size)) return Fail(SysError("read", path, ::GetLastError()));
  // A file of exactly max_bytes is allowed. Refusing here avoids allocating for one already known
  // to be too large.
  if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes) return Fail(Error::Wrap("read " + path, ErrTooLarge));
  std::string out;
  out.reserve(static_cast<std::size_t>(size.QuadPart) + kReadSlack);
  out.resize(static_cast<std::size_t>(size.QuadPart) + 1);  // the read that finds the end needs no growth
  std::size_t have = 0;
  for (;;) {
    // Reached when the file has grown since its size was taken. With 10 bytes at first and a limit
    // of 100, the buffer goes 11, 22, 44, 88, 101; filling the 101st byte proves the limit is
    // passed.
    if (have == out.size()) {
      if (out.size() > max_bytes) return Fail(Error::Wrap("read " + path, ErrTooLarge));
      out.resize(std::min(max_bytes + 1, out.size() * 2));
    }
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - have, 1u << 30));
    if (!::ReadFile(f.Get(), out.data() + have, want, &n, nullptr))
      return Fail(SysError("read", path, ::GetLastError()));
    if (n == 0) break;
    have += n;
  }
  if (have > max_bytes) return Fail(Error::Wrap("read " + path, ErrTooLarge));
  out.resize(have);
  return out;
}

Result<std::vector<StampedEntry>> ListStamped(const std::string& dir, std::string_view suffix) {
  WIN32_FIND_DATAW found{};
  // The folder listing carries sizes and times: no file is opened.
  HANDLE h = ::FindFirstFileExW(Widen(dir + "\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return std::vector<StampedEntry>{};  // an empty folder
    return Fail(SysError("read", dir, code));
  }
  std::vector<StampedEntry> out;
  do {
    std::string name = windows::Narrow(found.cFileName);
    // In a do-while, continue jumps to the loop condition, so a skipped name still moves on to the
    // next entry.
    if (!name.ends_with(suffix)) continue;
    const bool folder = IsFolder(found.dwFileAttributes);
    // The size joins two 32-bit halves: high 1 and low 5 make 4294967301.
    out.push_back({std::move(name),
                   FileStamp{.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                             .modified_ns = UnixNanoseconds(found.ftLastWriteTime),
                             .identity = 0,
                             .regular = !folder && (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0,
                             .folder = folder}});
  } while (::FindNextFileW(h, &found));
  // Read before FindClose can overwrite it. Any code but the normal end drops the partial list, so
  // callers do not take it for the whole folder.
  const DWORD code = ::GetLastError();
  ::FindClose(h);
  if (code != ERROR_NO_MORE_FILES) return Fail(SysError("read", dir, code));
  return out;
}

Result<FileStamp> StatFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) {
    return Fail(SysError("stat", path, ::GetLastError()));
  }
  const bool folder = IsFolder(data.dwFileAttributes);
  return FileStamp{.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                   .modified_ns = UnixNanoseconds(data.ftLastWriteTime),
                   .identity = 0,
                   .regular = !folder && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0,
                   .folder = folder};
}

}  // namespace dovrel::platform
