// Display width in terminal cells, and clipping to a width. Widths come from
// utf8proc's tables per grapheme cluster, so a base letter with combining
// marks, an emoji ZWJ sequence or a flag counts once and is never split.

#include <utf8proc.h>

#include <algorithm>

#include "style/ansi.hpp"
#include "style/style.hpp"
#include "style/utf8.hpp"

namespace dovrel::style {
namespace detail {
namespace {

bool IsRegionalIndicator(utf8proc_int32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

// C0 and C1 controls and DEL take no cell (utf8proc says so too, but the
// ASCII ones are the hot path).
bool IsControl(utf8proc_int32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp < 0xa0); }

}  // namespace

size_t EscapeLength(std::string_view s, size_t i) {
  const size_t n = s.size();
  if (i + 1 >= n) return n - i;
  const char kind = s[i + 1];
  size_t j = i + 2;
  if (kind == '[') {  // CSI: parameters and intermediates, then a final byte 0x40-0x7E
    while (j < n) {
      const auto c = static_cast<unsigned char>(s[j++]);
      if (c >= 0x40 && c <= 0x7e) break;
    }
    return j - i;
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    // String sequences end at ST (ESC \); OSC also at BEL.
    while (j < n) {
      if (kind == ']' && s[j] == '\a') return j + 1 - i;
      if (s[j] == kEsc && j + 1 < n && s[j + 1] == '\\') return j + 2 - i;
      ++j;
    }
    return n - i;
  }
  // nF sequences (ESC ( B and friends): intermediates, then one final byte.
  j = i + 1;
  while (j < n && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x2f) {
    ++j;
  }
  return std::min(j + 1, n) - i;
}

Cluster NextCluster(std::string_view s, size_t i) {
  utf8proc_int32_t first = 0;
  const size_t len = DecodeUtf8(s, i, &first);
  if (len == 0) return {1, 1};
  if (IsControl(first)) return {len, 0};
  int width = utf8proc_charwidth(first);
  utf8proc_int32_t prev = first;
  utf8proc_int32_t state = 0;
  size_t j = i + len;
  while (j < s.size() && s[j] != kEsc) {
    utf8proc_int32_t cp = 0;
    const size_t n = DecodeUtf8(s, j, &cp);
    if (n == 0 || utf8proc_grapheme_break_stateful(prev, cp, &state)) break;
    // VS16 asks for emoji presentation, and a pair of regional indicators is
    // a flag: both take two cells.
    if (cp == 0xFE0F || (IsRegionalIndicator(prev) && IsRegionalIndicator(cp))) width = 2;
    prev = cp;
    j += n;
  }
  return {j - i, std::max(width, 0)};
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

}  // namespace detail

int StringWidth(std::string_view line) {
  int width = 0;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (detail::IsPrintableAscii(c) && (i + 1 == n || static_cast<unsigned char>(line[i + 1]) < 0x80)) {
      ++width;
      ++i;
    } else if (c == detail::kEsc) {
      i += detail::EscapeLength(line, i);
    } else {
      const detail::Cluster cl = detail::NextCluster(line, i);
      width += cl.width;
      i += cl.bytes;
    }
  }
  return width;
}

int Width(std::string_view block) {
  int widest = 0;
  size_t start = 0;
  while (true) {
    const size_t nl = block.find('\n', start);
    const std::string_view line = block.substr(start, nl == std::string_view::npos ? nl : nl - start);
    widest = std::max(widest, StringWidth(line));
    if (nl == std::string_view::npos) return widest;
    start = nl + 1;
  }
}

int Height(std::string_view block) { return 1 + static_cast<int>(std::count(block.begin(), block.end(), '\n')); }

std::string Truncate(std::string_view line, int cells) {
  std::string out;
  int width = 0;
  bool styled = false;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == detail::kEsc) {
      const size_t len = detail::EscapeLength(line, i);
      out.append(line.substr(i, len));
      styled = true;
      i += len;
      continue;
    }
    const detail::Cluster cl = detail::ClusterAt(line, i);
    if (width + cl.width > cells) {
      if (styled) out += kReset;
      return out;
    }
    out.append(line.substr(i, cl.bytes));
    width += cl.width;
    i += cl.bytes;
  }
  return out;
}

std::string Shorten(std::string_view line, int cells) {
  if (StringWidth(line) <= cells) return std::string(line);
  if (cells <= 0) return "";
  return Truncate(line, cells - 1) + "…";
}

}  // namespace dovrel::style
