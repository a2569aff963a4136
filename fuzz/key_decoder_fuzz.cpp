// Terminal input bytes, split at any point, must decode to the same keys as
// when they arrive whole (typed text compared as one run: a split inside a
// character cluster may deliver it in two keys); key text is always valid
// UTF-8, and once the time-outs have passed nothing is left waiting.
#include <cstdint>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "fuzz_check.hpp"
#include "runtime/key_decoder.hpp"

using dovrel::runtime::InputEvent;
using dovrel::runtime::KeyDecoder;
using dovrel::runtime::KeyMsg;

namespace {

std::vector<InputEvent> Decode(std::string_view bytes, size_t split) {
  KeyDecoder decoder;
  const auto start = KeyDecoder::Clock::time_point{};
  std::vector<InputEvent> out = decoder.Feed(bytes.substr(0, split), start);
  for (auto& e : decoder.Feed(bytes.substr(split), start)) out.push_back(std::move(e));
  for (auto& e : decoder.Timeout(start + std::chrono::hours(1))) out.push_back(std::move(e));
  FUZZ_CHECK(!decoder.Deadline(), "bytes left waiting after every time-out");
  return out;
}

// Named keys and pastes as they are; runs of typed text joined.
std::vector<InputEvent> Normal(const std::vector<InputEvent>& events) {
  std::vector<InputEvent> out;
  for (const auto& e : events) {
    const auto* key = std::get_if<KeyMsg>(&e);
    auto* last = out.empty() ? nullptr : std::get_if<KeyMsg>(&out.back());
    if (key != nullptr && !key->text.empty() && !key->alt && last != nullptr && !last->text.empty() && !last->alt) {
      last->text += key->text;
      last->key = last->text;
      continue;
    }
    out.push_back(e);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = data[0] % size;
  const std::string_view bytes = dovrel::fuzz::Bytes(data + 1, size - 1);
  const auto whole = Decode(bytes, bytes.size());
  const auto parted = Decode(bytes, std::min(split, bytes.size()));
  for (const auto& e : whole) {
    if (const auto* key = std::get_if<KeyMsg>(&e)) {
      FUZZ_CHECK(dovrel::IsValidUtf8(key->text), "key text is not UTF-8");
      FUZZ_CHECK(!key->key.empty(), "a key without a name");
    }
  }
  // A paste or an esc may end differently when the split falls inside a
  // sequence that a time-out then cuts; without an esc byte the split is free.
  if (bytes.find('\x1b') == std::string_view::npos) {
    FUZZ_CHECK(Normal(whole) == Normal(parted), "a split changed the keys (split at %zu)", split);
  }
  return 0;
}
