// The OSC 52 sequence, shared by every platform (a terminal over SSH may be
// the only clipboard there is).
#include "platform/clipboard.hpp"

#include <cstdint>

#include "platform/terminal_info.hpp"

namespace dovrel::platform {
namespace {

// GNU screen cuts a string sequence after 256 bytes in old versions (768
// in current ones); 200 stays clear of both.
constexpr size_t kScreenChunk = 200;

std::string Base64(std::string_view data) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint8_t>(data[i]) << 16 | static_cast<std::uint8_t>(data[i + 1]) << 8 |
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

std::string Osc52(std::string_view text, Multiplexer mux) {
  // "c" selects the clipboard; BEL ends the sequence (understood more widely than ST).
  const std::string seq = "\x1b]52;c;" + Base64(text) + "\x07";
  std::string wrapped;
  switch (mux) {
    case Multiplexer::kNone:
      return seq;
    case Multiplexer::kTmux:
      // tmux takes the bare sequence itself with `set-clipboard on` and
      // passes the wrapped one with `allow-passthrough on`: either may be
      // the user's, and the clipboard set twice holds the same text.
      wrapped = seq + "\x1bPtmux;";
      for (char c : seq) {
        if (c == '\x1b') wrapped += '\x1b';
        wrapped += c;
      }
      return wrapped + "\x1b\\";
    case Multiplexer::kScreen:
      for (size_t at = 0; at < seq.size(); at += kScreenChunk) {
        wrapped += "\x1bP";
        wrapped += std::string_view(seq).substr(at, kScreenChunk);
        wrapped += "\x1b\\";
      }
      return wrapped;
  }
  return seq;
}

Multiplexer CurrentMultiplexer() {
  const auto set = [](std::string_view name) {
    auto value = GetEnv(name);
    return value && !value->empty();
  };
  if (set("TMUX")) return Multiplexer::kTmux;
  if (set("STY")) return Multiplexer::kScreen;
  return Multiplexer::kNone;
}

}  // namespace dovrel::platform
