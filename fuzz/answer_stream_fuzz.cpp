// The answer stream decoder: the same pieces, usage and count of unreadable
// events whatever the network's piece boundaries; pieces are never empty.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/stream_reader.hpp"
#include "fuzz_check.hpp"

using dovrel::client::Delta;
using dovrel::client::DeltaFn;
using dovrel::client::StreamReader;

namespace {

// What one run over the body leaves behind. The defaulted == compares every field, so a field
// added here joins the final check by itself.
struct Outcome {
  std::vector<std::pair<std::string, std::string>> pieces;
  int64_t credits = 0;
  size_t unreadable = 0;
  bool failed = false;
  bool operator==(const Outcome&) const = default;
};

Outcome Decode(std::string_view body, size_t step) {
  Outcome out;
  const DeltaFn collect = [&](const Delta& d) {
    FUZZ_CHECK(!d.content.empty() || !d.reasoning.empty(), "an empty piece was delivered");
    out.pieces.emplace_back(d.content, d.reasoning);
  };
  StreamReader reader(collect, 4096);
  bool ended = false;
  // Stops at the first error or once Feed yields false for the end of the stream, leaving later
  // bytes unfed.
  for (size_t at = 0; at < body.size() && !ended && !out.failed; at += step) {
    auto more = reader.Feed(body.substr(at, step));
    out.failed = !more;
    ended = more && !*more;
  }
  // Only a body that ran out with neither an end nor an error is finished.
  if (!ended && !out.failed) reader.Finish();
  out.credits = reader.Usage().credits;
  out.unreadable = reader.Unreadable();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // From 1 to 64, so the loop in Decode advances: a first byte of 200 gives 200 % 64 = 8 and a
  // step of 9.
  const size_t step = 1 + data[0] % 64;
  const std::string_view body = dovrel::fuzz::Bytes(data + 1, size - 1);
  // A step longer than the body hands it over in one Feed.
  const Outcome whole = Decode(body, body.size() + 1);
  const Outcome pieces = Decode(body, step);
  FUZZ_CHECK(whole == pieces, "piece size %zu changed the outcome", step);
  return 0;
}
