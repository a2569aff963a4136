// Until the one-shot task exists, the root command with words prints its help.
#include <fmt/format.h>

#include "cli/run.hpp"

namespace dovrel::cli {

Result<> runOneShot(const Context&, const std::vector<std::string>&, const env&) {
  fmt::print("{}", rootHelp());
  return {};
}

}  // namespace dovrel::cli
