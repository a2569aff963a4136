// ASCII character tests that do not depend on the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dovrel::markdown {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAlpha(char c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
constexpr bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

namespace swar {  // eight bytes at a time in a 64-bit word

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHigh = kOnes * 0x80;

/// The high bit of every byte of `x` below `n` (at most 0x80), exactly.
constexpr std::uint64_t Below(std::uint64_t x, std::uint8_t n) { return ~((x | kHigh) - kOnes * n) & ~x & kHigh; }
constexpr std::uint64_t Equal(std::uint64_t x, char c) { return Below(x ^ (kOnes * static_cast<unsigned char>(c)), 1); }

}  // namespace swar

/// Printable ASCII only, besides the control characters `line_break` and
/// `tab` where they are allowed: one cell per byte, nothing to clean. Eight
/// bytes at a time: it runs over every piece of an answer's text.
inline bool IsPlainAscii(std::string_view s, bool line_break = false, bool tab = false) {
  const auto allowed = [&](std::uint64_t x) {
    std::uint64_t controls = swar::Below(x, 0x20);
    if (line_break) controls &= ~swar::Equal(x, '\n');
    if (tab) controls &= ~swar::Equal(x, '\t');
    return ((x & swar::kHigh) | controls | swar::Equal(x, '\x7f')) == 0;
  };
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, s.data() + i, 8);
    if (!allowed(x)) return false;
  }
  if (i == s.size()) return true;
  std::uint64_t x = swar::kOnes * ' ';  // the tail, padded with spaces
  std::memcpy(&x, s.data() + i, s.size() - i);
  return allowed(x);
}

/// Bytes in the UTF-8 sequence that `lead` starts (1 for stray bytes).
constexpr std::size_t Utf8Length(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

}  // namespace dovrel::markdown
