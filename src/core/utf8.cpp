/*
 * Decodes, checks and writes UTF-8 without keeping state between calls. DecodeUtf8 holds the rules
 * for a well-formed sequence, and both the length lookup and the validity check rest on it; the
 * latter skips ASCII runs first and decodes only from a non-ASCII byte.
 */
#include "core/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace dovrel {

Utf8Step DecodeUtf8(std::string_view s) {
  using Kind = Utf8Step::Kind;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {Kind::kValid, 1, lead};
  std::size_t len = 0;
  if ((lead & 0xE0) == 0xC0) {
    len = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4;
  } else {
    return {Kind::kInvalid, 1, 0};
  }
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C3 A9 gives
  // 3, then 3 << 6 | 0x29 = U+00E9.
  char32_t cp = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    // The end is tested before the byte is read. E2 82 alone needs more, with length 2; E2 41 is
    // invalid, with length 1.
    if (k >= s.size()) return {Kind::kNeedMore, k, 0};
    if ((byte(k) & 0xC0) != 0x80) return {Kind::kInvalid, k, 0};
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  // Smallest code point for each length, indexed by it; C0 80 decodes to 0, below 0x80, and is
  // refused as overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {Kind::kInvalid, len, 0};
  return {Kind::kValid, len, cp};
}

std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, char32_t& cp) {
  const Utf8Step step = DecodeUtf8(s.substr(i));
  // A cut sequence gives 0 too, and `cp` is left untouched.
  if (step.kind != Utf8Step::Kind::kValid) return 0;
  cp = step.cp;
  return step.length;
}

namespace {

// Where the first byte at or after `i` that is not ASCII is, or the end:
// eight bytes at a time, as most text read is ASCII.
std::size_t AsciiEnd(std::string_view s, std::size_t i) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  for (std::uint64_t word = 0; i + sizeof word <= s.size(); i += sizeof word) {
    std::memcpy(&word, s.data() + i, sizeof word);
    // `i` stays at the start of this word, and the byte loop below finds the exact place.
    if ((word & kHighBits) != 0) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = AsciiEnd(text, 0); i < text.size(); i = AsciiEnd(text, i)) {
    const Utf8Step step = DecodeUtf8(text.substr(i));
    if (step.kind != Utf8Step::Kind::kValid) return false;
    i += step.length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: its top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace dovrel
