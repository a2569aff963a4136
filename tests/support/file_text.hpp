// Reading back what a test had a function write to a C stream (a tmpfile
// standing in for standard output or error).
#pragma once

#include <cstdio>
#include <string>

namespace dovrel::testing {

/// Everything written to `file` so far; the file stays open.
inline std::string WrittenTo(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  return text;
}

}  // namespace dovrel::testing
