// Splits a byte stream into lines, fed in pieces of any size: a line ends at
// "\n", a "\r" before it is dropped, and the last line counts without a line
// break. Lines that lie whole inside one piece are handed out without a copy;
// only a line split across pieces is gathered in the buffer, which starts at
// 64 KiB, is reused, and may grow up to the line bound.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::client {

class LineDecoder {
 public:
  static constexpr size_t kInitialBuffer = 64 * 1024;
  static constexpr size_t kMaxLine = 4 * 1024 * 1024;

  /// Receives one line (without its line break); returns false to stop.
  using LineFn = std::function<bool(std::string_view)>;

  explicit LineDecoder(size_t max_line = kMaxLine);

  /// Hands every complete line of `chunk` to `on_line`, in order. Returns
  /// false once `on_line` asked to stop (the rest of `chunk` is dropped), an
  /// error when a line grows beyond the bound (the decoder then stays failed).
  Result<bool> Feed(std::string_view chunk, const LineFn& on_line);

  /// End of input: hands out the last line when it had no line break.
  /// Returns what `on_line` returned, or true when there was no such line.
  bool Finish(const LineFn& on_line);

 private:
  Error TooLong() const;

  size_t max_line_;
  std::string partial_;
  bool failed_ = false;
};

}  // namespace dovrel::client
