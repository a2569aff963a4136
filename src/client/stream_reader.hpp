// The body of a chat completion answer, decoded as it arrives: lines of
// "data: " records carrying answer pieces, the turn's usage, or the end
// marker "[DONE]"; every other line is ignored. Pure and incremental: bytes
// go in, in pieces of any size, and pieces of the answer come out through
// the callback, on the feeding thread, before the next line is looked at.
#pragma once

#include <functional>
#include <string_view>

#include "api/records.hpp"
#include "client/line_decoder.hpp"
#include "client/message.hpp"
#include "client/stream_chunk.hpp"
#include "core/error.hpp"

namespace dovrel::client {

/// Receives each non-empty piece of a streamed answer.
using DeltaFn = std::function<void(const Delta&)>;

class StreamReader {
 public:
  /// `on_delta` must outlive the reader; an empty function drops the pieces.
  explicit StreamReader(const DeltaFn& on_delta, size_t max_line = LineDecoder::kMaxLine);

  /// Decodes `bytes`. Returns false once the end marker was read (nothing
  /// after it is looked at), an error when a line exceeds the bound.
  Result<bool> Feed(std::string_view bytes);
  /// End of the body: the last line counts even without a line break.
  void Finish();

  /// The usage of the last decodable usage line; zero when there was none.
  const api::UsageDelta& Usage() const { return usage_; }

 private:
  bool OnLine(std::string_view line);

  const DeltaFn& on_delta_;
  LineDecoder lines_;
  LineDecoder::LineFn line_fn_;
  ChunkParser chunk_;
  Delta delta_;
  api::UsageDelta usage_;
};

}  // namespace dovrel::client
