/*
 * Turns an errno value into an error naming the operation, with the code passed in so that later
 * calls cannot change it.
 */
#include "platform/posix/sys_error.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/files.hpp"

namespace dovrel::platform::posix {

Error SysError(std::string_view op, std::string_view path, int err) {
  std::string prefix(op);
  if (!path.empty()) prefix += " " + std::string(path);
  if (err == ENOENT) return Error::Wrap(prefix, ErrNotExist);
  // Messages in this program are lower-case ("permission denied").
  std::string text = std::generic_category().message(err);
  // The cast matters because tolower is undefined for negative char values.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return Error::Wrap(prefix, Error(std::move(text)));
}

}  // namespace dovrel::platform::posix
