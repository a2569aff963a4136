/*
 * Edits one line of text as a list of grapheme clusters, with the cursor as an index between them.
 * Keys and pastes both add text through Insert, which flattens, sanitizes and splits it; View then
 * picks the clusters that fit. Each edit keeps the cursor between 0 and the cluster count, which
 * the iterator arithmetic relies on.
 */
#include "line_input.hpp"

#include <utf8proc.h>

#include "style/style.hpp"

namespace dovrel::tuidemo {
namespace {

std::vector<std::string> Clusters(std::string_view text) {
  std::vector<std::string> out;
  utf8proc_int32_t prev = -1;
  utf8proc_int32_t state = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    // An undecodable byte advances by one, so the loop always ends; U+FFFD serves only for the
    // break test, and the byte itself is kept.
    if (n <= 0) n = 1, cp = 0xFFFD;
    // prev is -1 at first, so out.back() is never reached while out is empty.
    bool joins = prev >= 0 && !utf8proc_grapheme_break_stateful(prev, cp, &state);
    std::string piece(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    if (joins) {
      out.back() += piece;
    } else {
      out.push_back(piece);
    }
    prev = cp;
    p += n;
    left -= n;
  }
  return out;
}

}  // namespace

bool LineInput::OnKey(const runtime::KeyMsg& key) {
  const std::string& k = key.key;
  if (!key.text.empty()) {
    Insert(key.text);
  } else if ((k == "backspace" || k == "ctrl+h") && cursor_ > 0) {
    clusters_.erase(clusters_.begin() + static_cast<std::ptrdiff_t>(--cursor_));
  } else if ((k == "delete" || k == "ctrl+d") && cursor_ < clusters_.size()) {
    clusters_.erase(clusters_.begin() + static_cast<std::ptrdiff_t>(cursor_));
  } else if ((k == "left" || k == "ctrl+b") && cursor_ > 0) {
    --cursor_;
  } else if ((k == "right" || k == "ctrl+f") && cursor_ < clusters_.size()) {
    ++cursor_;
  } else if (k == "home" || k == "ctrl+a") {
    cursor_ = 0;
  } else if (k == "end" || k == "ctrl+e") {
    cursor_ = clusters_.size();
  } else if (k == "ctrl+u") {
    clusters_.erase(clusters_.begin(), clusters_.begin() + static_cast<std::ptrdiff_t>(cursor_));
    cursor_ = 0;
  } else if (k == "ctrl+k") {
    clusters_.resize(cursor_);
  } else {
    // Also reached by a known key with nothing to do, such as backspace at position 0.
    return false;
  }
  return true;
}

void LineInput::Insert(std::string_view text) {
  std::string flat(text);
  for (char& c : flat) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  std::vector<std::string> add = Clusters(style::Sanitize(flat, false));
  clusters_.insert(clusters_.begin() + static_cast<std::ptrdiff_t>(cursor_), add.begin(), add.end());
  cursor_ += add.size();
}

std::string LineInput::Value() const {
  std::string out;
  for (const auto& c : clusters_) out += c;
  return out;
}

void LineInput::Clear() {
  clusters_.clear();
  cursor_ = 0;
}

std::string LineInput::View(int cells) const {
  // Scroll so the cursor (one cell at the end) stays visible.
  size_t first = 0;
  int used = 1;
  // Walks left from the cursor until the width is spent. With 5 cells and five one-cell clusters,
  // cursor at the end, first becomes 1: four clusters plus the cursor cell.
  for (size_t i = cursor_; i > 0; --i) {
    int w = style::StringWidth(clusters_[i - 1]);
    if (used + w > cells) {
      first = i;
      break;
    }
    used += w;
  }
  std::string out;
  for (size_t i = first; i < clusters_.size(); ++i) {
    if (i == cursor_) out += runtime::kCursorMark;
    out += clusters_[i];
  }
  if (cursor_ == clusters_.size()) out += std::string(runtime::kCursorMark) + " ";
  // Cuts whatever runs past the right edge.
  return style::Truncate(out, cells);
}

}  // namespace dovrel::tuidemo
