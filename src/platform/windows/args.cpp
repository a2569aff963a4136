#include "platform/args.hpp"

// windows.h first: the shell headers rely on its macros.
// clang-format off
#include <windows.h>

#include <shellapi.h>
// clang-format on

#include "platform/windows/wide.hpp"

namespace dovrel::platform {

std::vector<std::string> CommandLineArgs(int argc, char** argv) {
  std::vector<std::string> out;
  int n = 0;
  if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n)) {
    for (int i = 1; i < n; ++i) out.push_back(windows::Narrow(wide[i]));
    ::LocalFree(wide);
    return out;
  }
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

}  // namespace dovrel::platform
