// ASCII character tests that do not depend on the C locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace dovrel::markdown {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAlpha(char c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
constexpr bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

/// Printable ASCII only: one cell per byte, nothing to clean. Branch-free,
/// so the compiler can take it a vector at a time.
constexpr bool IsPlainAscii(std::string_view s) {
  bool plain = true;
  for (const char c : s) plain &= static_cast<unsigned char>(c - 0x20) < 0x5f;
  return plain;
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
