/*
 * Scans each chunk for newlines and hands lines on as views; partial_ carries an unfinished line
 * from one Feed to the next, so Finish has to follow the last Feed to flush it.
 */
#include "client/line_decoder.hpp"

#include <fmt/format.h>

namespace dovrel::client {
namespace {

std::string_view DropCR(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

LineDecoder::LineDecoder(size_t max_line) : max_line_(max_line) {
  partial_.reserve(kInitialBuffer < max_line ? kInitialBuffer : max_line);
}

Error LineDecoder::TooLong() const { return Error(fmt::format("line longer than {} bytes", max_line_)); }

Result<bool> LineDecoder::Feed(std::string_view chunk, const LineFn& on_line) {
  if (failed_) return Fail(TooLong());
  while (!chunk.empty()) {
    size_t nl = chunk.find('\n');
    std::string_view piece = chunk.substr(0, nl);
    // Checked before appending, so partial_ stays within the bound. A trailing '\r' counts too:
    // with a bound of 4, "abcd\r\n" fails.
    if (partial_.size() + piece.size() > max_line_) {
      failed_ = true;
      partial_.clear();
      return Fail(TooLong());
    }
    if (nl == std::string_view::npos) {
      partial_.append(piece);
      return true;
    }
    chunk.remove_prefix(nl + 1);
    std::string_view line = piece;
    if (!partial_.empty()) {
      partial_.append(piece);
      line = partial_;
    }
    // The view may point into partial_, which is therefore cleared only after the callback
    // returns.
    bool go_on = on_line(DropCR(line));
    partial_.clear();
    if (!go_on) return false;
  }
  return true;
}

bool LineDecoder::Finish(const LineFn& on_line) {
  if (failed_ || partial_.empty()) return true;
  bool go_on = on_line(DropCR(partial_));
  partial_.clear();
  return go_on;
}

}  // namespace dovrel::client
