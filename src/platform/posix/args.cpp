/*
 * Copies the arguments after argv[0] into owned strings, in order.
 */
#include "platform/args.hpp"

namespace dovrel::platform {

std::vector<std::string> CommandLineArgs(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace dovrel::platform
