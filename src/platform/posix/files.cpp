/*
 * Path joining and splitting, folder listing, whole-file reads and replacement of files through a
 * temporary. System call failures come back as errors built from errno and the path concerned.
 * Reads and writes loop until everything is transferred and retry when a signal interrupts them,
 * while a small descriptor owner closes files on early returns. A replacement goes in a fixed
 * order: temporary beside the target, mode, contents, sync, close, rename, so another process
 * opening the path finds either the old contents or the complete new ones.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/posix/sys_error.hpp"

namespace dovrel::platform {

using posix::SysError;

const Error ErrNotExist = Error::Sentinel("no such file or directory");

// Adds a slash only where one is missing: "a" and "b" give "a/b", "/" and "etc" give "/etc". An
// empty dir leaves the name relative.
std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

// Purely textual: "a/b" gives "a", "/x" gives "/", "x" gives "." and "a/b/" gives "a/b".
std::string ParentDir(std::string_view path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Special;
}

// The type in the directory entry saves a stat call per name. If the fallback stat fails, for
// instance because the entry has just vanished, it is reported as a link.
EntryKind KindOf(const dirent& entry, DIR* dir) {
  switch (entry.d_type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_LNK:
      return EntryKind::Link;
    case DT_UNKNOWN: {  // a file system that does not say: ask, without following links
      struct stat st{};
      return ::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(st.st_mode)
                                                                                  : EntryKind::Link;
    }
    default:
      return EntryKind::Special;
  }
}

}  // namespace

Result<FolderListing> ListFolder(const std::string& path) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return Fail(SysError("open folder", path, errno));
  FolderListing out;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    out.Add(name, KindOf(*entry, dir.get()));
  }
  return out;
}

Result<std::string> CurrentDir() {
  std::string buf(256, '\0');
  // ERANGE means the path did not fit, so the buffer doubles from 256 to 512 and so on; other
  // errors end the loop.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return Fail(SysError("getcwd", "", errno));
    buf.resize(buf.size() * 2);
  }
  // Cuts off the unused zero bytes behind the path.
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// Follows links, so a dangling link counts as absent. ENOTDIR covers "a/b" where "a" is a plain
// file; a failure such as denied access is an error, not a "no".
Result<bool> PathExists(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return Fail(SysError("stat", path, errno));
}

namespace {

// Closes the descriptor on every path out of a function.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Gives up ownership, so the destructor does not close the same number again, which by then
  // could belong to another file.
  int Release() { return std::exchange(fd, -1); }
};

int RetryEintr(auto op) {
  int rc;
  do {
    rc = op();
  } while (rc < 0 && errno == EINTR);
  return rc;
}

Result<> WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SysError("write", path, errno));
    }
    // A write may accept only part of the data; the rest goes out in the next round.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

// Reads until end of file without asking for the size, so files that report a size of 0 but have
// contents also work.
Result<std::string> ReadFile(const std::string& path) {
  Fd f{RetryEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); })};
  if (f.fd < 0) return Fail(SysError("open", path, errno));
  std::string out;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SysError("read", path, errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

Result<> MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return {};
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Fail(SysError("mkdir", path, ENOTDIR));
  }
  std::string parent = ParentDir(path);
  // Recursion stops at "." and "/", and at the first ancestor that exists.
  if (parent != path && parent != "." && parent != "/") {
    if (auto r = MakeDirs(parent, mode); !r) return r;
  }
  // EEXIST is accepted because another process may create the folder after the stat above. It also
  // covers "a/b/", whose parent step has already made "a/b".
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
    return Fail(SysError("mkdir", path, errno));
  }
  return {};
}

constexpr std::string_view kTemporaryMark = ".dovrel-tmp-";

// Must match the name built in WriteFileAtomicPieces. For base "a.txt" the length is 1 + 5 + 12 +
// 6 = 24, as in ".a.txt.dovrel-tmp-Ab12Cd".
bool IsTemporaryName(std::string_view name, std::string_view base) {
  // "." + base + the mark + the six characters mkstemp chose.
  if (name.size() != 1 + base.size() + kTemporaryMark.size() + 6 || name.front() != '.') return false;
  if (name.substr(1, base.size()) != base || name.substr(1 + base.size(), kTemporaryMark.size()) != kTemporaryMark) {
    return false;
  }
  for (char c : name.substr(name.size() - 6)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

Result<> WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  return WriteFileAtomicPieces(path, [data](const PieceWriter& write) { return write(data); }, mode);
}

Result<> WriteFileAtomicPieces(const std::string& path, const std::function<Result<>(const PieceWriter&)>& produce,
                               unsigned mode) {
  std::string dir = ParentDir(path);
  std::string base = path.substr(path.find_last_of('/') + 1);  // npos + 1 == 0
  RemoveStaleTemporaries(dir, base);
  // The temporary sits in the target's own folder because rename cannot move a file across file
  // systems.
  std::string tmp = JoinPath(dir, "." + base + std::string(kTemporaryMark) + "XXXXXX");
  Fd f{::mkstemp(tmp.data())};
  if (f.fd < 0) return Fail(SysError("create temporary file in", dir, errno));

  // Takes an error that is already built, so closing and unlinking cannot disturb the errno it was
  // made from.
  auto fail = [&](Error e) {
    ::close(f.Release());
    ::unlink(tmp.c_str());
    return Fail(std::move(e));
  };
  // mkstemp creates the file with access for its owner only; fchmod sets the requested mode
  // exactly, unaffected by the umask.
  if (::fchmod(f.fd, static_cast<mode_t>(mode)) != 0) return fail(SysError("chmod", tmp, errno));
  // Write errors name the target path, not the temporary.
  if (auto r = produce([&](std::string_view piece) { return WriteAll(f.fd, piece, path); }); !r) {
    return fail(r.error());
  }
  // The contents must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (RetryEintr([&] { return ::fsync(f.fd); }) != 0) return fail(SysError("sync", path, errno));
  if (::close(f.Release()) != 0) {
    ::unlink(tmp.c_str());
    return Fail(SysError("write", path, errno));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return Fail(SysError("rename", path, err));
  }
  // Make the rename itself durable; a failure here loses nothing already written.
  Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd >= 0) ::fsync(d.fd);
  return {};
}

}  // namespace dovrel::platform
