#include "platform/standard_input.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/sys_error.hpp"

namespace dovrel::platform {

InputSource StandardInputSource() {
  struct stat st{};
  if (::fstat(STDIN_FILENO, &st) != 0) return InputSource::None;
  if (S_ISREG(st.st_mode)) return InputSource::File;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return InputSource::Pipe;
  if (S_ISCHR(st.st_mode)) return ::isatty(STDIN_FILENO) == 1 ? InputSource::Terminal : InputSource::Device;
  return InputSource::None;
}

bool WaitStandardInput(std::chrono::milliseconds timeout) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
  // An error or a hang-up counts as ready: the read that follows reports
  // the error or the end of input instead of waiting.
  return r != 0;
}

Result<std::string> ReadStandardInput(std::size_t max) {
  std::string buf(max, '\0');
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, buf.data(), buf.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail(posix::SysError("read standard input", "", errno));
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

}  // namespace dovrel::platform
