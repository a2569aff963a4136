// The OSC 52 sequence, shared by every platform (a terminal over SSH may be
// the only clipboard there is).
#include "platform/clipboard.hpp"

#include <cstdint>

namespace dovrel::platform {
namespace {

std::string Base64(std::string_view data) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint8_t>(data[i]) << 16 |
                            static_cast<std::uint8_t>(data[i + 1]) << 8 |
                            static_cast<std::uint8_t>(data[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
  }
  if (const size_t rest = data.size() - i; rest > 0) {
    std::uint32_t n = static_cast<std::uint8_t>(data[i]) << 16;
    if (rest == 2) n |= static_cast<std::uint8_t>(data[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::string Osc52(std::string_view text, bool tmux) {
  // "c" selects the clipboard; BEL ends the sequence (understood more widely than ST).
  const std::string seq = "\x1b]52;c;" + Base64(text) + "\x07";
  if (!tmux) return seq;
  std::string wrapped = "\x1bPtmux;";
  for (char c : seq) {
    if (c == '\x1b') wrapped += '\x1b';
    wrapped += c;
  }
  return wrapped + "\x1b\\";
}

}  // namespace dovrel::platform
