// What every fuzz target shares: an invariant that aborts with a message, so
// libFuzzer records the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string_view>

#include "style/style.hpp"

#define FUZZ_CHECK(cond, ...)                                                  \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "invariant broken: %s\n", #cond);                   \
      std::fprintf(stderr, "" __VA_ARGS__);                                    \
      std::fprintf(stderr, "\n");                                              \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

namespace dovrel::fuzz {

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Every line of `text` is at most `width` cells wide.
inline void CheckWidth(std::string_view text, int width) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const int cells = style::StringWidth(text.substr(start, end - start));
    FUZZ_CHECK(cells <= width, "a line of %d cells at width %d", cells, width);
    start = end + 1;
  }
}

}  // namespace dovrel::fuzz
