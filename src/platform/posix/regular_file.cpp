#include "platform/regular_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/huge_pages.hpp"
#include "platform/posix/sys_error.hpp"

namespace dovrel::platform {

using posix::SysError;

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

FileStamp StampOf(const struct stat& st) {
  return FileStamp{.size = static_cast<std::uint64_t>(st.st_size),
                   .modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                   .identity = static_cast<std::uint64_t>(st.st_ino),
                   .regular = S_ISREG(st.st_mode),
                   .folder = S_ISDIR(st.st_mode)};
}

}  // namespace

Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a
  // writer; the type is then checked on the very file that was opened.
  Fd f;
  do {
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (f.fd < 0 && errno == EINTR);
  if (f.fd < 0) return Fail(SysError("open", path, errno));
  struct stat st{};
  if (::fstat(f.fd, &st) != 0) return Fail(SysError("read", path, errno));
  if (!S_ISREG(st.st_mode)) return Fail(Error::Wrap("read " + path, ErrNotRegular));
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return Fail(Error::Wrap("read " + path, ErrTooLarge));
  // One byte more than the size: the read that finds the end needs no growth.
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size) + kReadSlack);
  PreferHugePages(out.data(), out.capacity());  // before the first byte is written
  out.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t have = 0;
  // The file may grow while it is read: one byte past the ceiling is enough to know.
  for (;;) {
    if (have == out.size()) {
      if (out.size() > max_bytes) return Fail(Error::Wrap("read " + path, ErrTooLarge));
      out.resize(std::min(max_bytes + 1, std::max<std::size_t>(out.size() * 2, 4096)));
    }
    const ssize_t n = ::read(f.fd, out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SysError("read", path, errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > max_bytes) return Fail(Error::Wrap("read " + path, ErrTooLarge));
  out.resize(have);
  return out;
}

Result<std::vector<StampedEntry>> ListStamped(const std::string& dir, std::string_view suffix) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return Fail(SysError("read", dir, errno));
  const int fd = ::dirfd(d);
  std::vector<StampedEntry> out;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (!name.ends_with(suffix)) continue;
    struct stat st{};
    if (::fstatat(fd, e->d_name, &st, 0) != 0) continue;  // gone meanwhile, or a dangling link
    out.push_back({std::string(name), StampOf(st)});
  }
  const int err = errno;
  ::closedir(d);
  if (err != 0) return Fail(SysError("read", dir, err));
  return out;
}

Result<FileStamp> StatFile(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return Fail(SysError("stat", path, errno));
  return StampOf(st);
}

}  // namespace dovrel::platform
