// Shared scanning helpers of the styling layer: escape sequences, grapheme
// clusters with their cell widths, and line splitting. Internal to style/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::style::detail {

inline constexpr char kEsc = '\x1b';

/// Length in bytes of the escape sequence starting at `s[i]` (which is ESC):
/// CSI, OSC and the string sequences (DCS, SOS, PM, APC) up to their
/// terminator, otherwise ESC plus its final byte. An unterminated sequence
/// runs to the end of `s`.
size_t EscapeLength(std::string_view s, size_t i);

/// One user-perceived character: its bytes and its cell width.
struct Cluster {
  size_t bytes = 0;
  int width = 0;
};

/// The grapheme cluster starting at `s[i]` (not an ESC). Control characters
/// are one cluster of width 0; an invalid UTF-8 byte is one cluster of width 1
/// (terminals show it as a replacement character).
Cluster NextCluster(std::string_view s, size_t i);

/// True for printable ASCII, the common case the scanners shortcut.
inline bool IsPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7f; }

/// The cluster at `s[i]`, taking the ASCII shortcut when no combining
/// character can follow.
inline Cluster ClusterAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (IsPrintableAscii(c) && (i + 1 == s.size() || static_cast<unsigned char>(s[i + 1]) < 0x80)) {
    return {1, 1};
  }
  return NextCluster(s, i);
}

/// Splits at '\n'; an empty text is one empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

/// Appends `n` spaces.
inline void AppendSpaces(std::string& out, int n) {
  if (n > 0) out.append(static_cast<size_t>(n), ' ');
}

/// Appends `text` repeated `n` times.
inline void AppendRepeated(std::string& out, std::string_view text, int n) {
  for (int k = 0; k < n; ++k) out += text;
}

}  // namespace dovrel::style::detail
