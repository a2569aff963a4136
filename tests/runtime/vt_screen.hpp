// A small terminal emulator for tests: enough of xterm's and tmux's
// behaviour (cursor moves, erase, line feed with scrolling into a
// scroll-back, the pending wrap at the right margin, tmux's scroll-on-clear,
// alternate screen, private modes with auto-wrap, cursor position reports) to check what
// rendered output leaves on screen and in the scroll-back. Like xterm, it
// cuts lines when it narrows instead of re-flowing them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "style/style.hpp"

namespace dovrel::runtime::testing {

class VtScreen {
 public:
  VtScreen(int width, int height) : width_(width), height_(height), rows_(Blank()) {}

  void Write(std::string_view bytes) {
    pending_ += bytes;
    size_t i = 0;
    while (i < pending_.size()) {
      size_t used = Step(std::string_view(pending_).substr(i));
      if (used == 0) break;
      i += used;
    }
    pending_.erase(0, i);
  }

  /// The visible rows, trailing blanks trimmed.
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (const auto& row : rows_) out.push_back(Join(row));
    return out;
  }
  /// Lines that scrolled off the top of the normal screen.
  const std::vector<std::string>& Scrollback() const { return scrollback_; }
  /// Scroll-back and visible rows, with trailing empty rows dropped.
  std::vector<std::string> History() const {
    std::vector<std::string> all = scrollback_;
    for (const auto& r : Rows()) all.push_back(r);
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
  }

  void Resize(int width, int height) {
    for (auto& row : rows_) row.resize(static_cast<size_t>(width));
    while (static_cast<int>(rows_.size()) > height) {
      if (row_ > 0) {
        scrollback_.push_back(Join(rows_.front()));
        rows_.erase(rows_.begin());
        --row_;
      } else {
        rows_.pop_back();
      }
    }
    while (static_cast<int>(rows_.size()) < height) rows_.emplace_back(width);
    width_ = width;
    height_ = height;
    col_ = std::min(col_, width - 1);
    wrap_ = false;
  }

  /// Answers to cursor position queries ("\e[6n") since the last call.
  std::string TakeReplies() { return std::exchange(replies_, {}); }

  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreen() const { return alt_; }
  bool BracketedPaste() const { return paste_; }
  bool FocusReports() const { return focus_; }
  bool Autowrap() const { return autowrap_; }

 private:
  using Row = std::vector<std::string>;  // one entry per cell; "" is blank

  std::vector<Row> Blank() const {
    return std::vector<Row>(static_cast<size_t>(height_), Row(static_cast<size_t>(width_)));
  }
  static std::string Join(const Row& row) {
    std::string s;
    for (const auto& c : row) s += c.empty() ? " " : c;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  void LineFeed() {
    wrap_ = false;
    if (row_ + 1 < height_) {
      ++row_;
      return;
    }
    if (!alt_) scrollback_.push_back(Join(rows_.front()));
    rows_.erase(rows_.begin());
    rows_.emplace_back(static_cast<size_t>(width_));
  }

  void Put(std::string_view ch) {
    int w = style::StringWidth(ch);
    if (w == 0) {  // combining mark: joins the previous cell
      if (col_ > 0) rows_[row_][col_ - 1] += ch;
      return;
    }
    if (!autowrap_ && (wrap_ || col_ + w > width_)) {  // the last cell is overwritten
      wrap_ = false;
      col_ = std::max(width_ - w, 0);
    } else if (wrap_ || col_ + w > width_) {
      col_ = 0;
      LineFeed();
    }
    rows_[row_][col_] = std::string(ch);
    if (w == 2 && col_ + 1 < width_) rows_[row_][col_ + 1] = "";
    col_ += w;
    if (col_ >= width_) {
      col_ = width_ - 1;
      wrap_ = true;
    }
  }

  void EraseLine(int row, int from) {
    for (int c = from; c < width_; ++c) rows_[row][c].clear();
  }

  size_t Step(std::string_view s) {
    auto b = static_cast<unsigned char>(s[0]);
    if (b == '\r') {
      col_ = 0;
      wrap_ = false;
      return 1;
    }
    if (b == '\n') {
      LineFeed();
      return 1;
    }
    if (b == '\b') {  // back one column, never past the row's start
      wrap_ = false;
      col_ = std::max(col_ - 1, 0);
      return 1;
    }
    if (b == 0x1b) return Escape(s);
    if (b < 0x20) return 1;
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    if (s.size() < len) return 0;
    Put(s.substr(0, len));
    return len;
  }

  size_t Escape(std::string_view s) {
    if (s.size() < 2) return 0;
    if (s[1] != '[') return 2;
    size_t i = 2;
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x40) ++i;
    if (i >= s.size()) return 0;
    Csi(s.substr(2, i - 2), s[i]);
    return i + 1;
  }

  void Csi(std::string_view params, char final) {
    bool priv = !params.empty() && params[0] == '?';
    if (priv) params.remove_prefix(1);
    std::vector<int> n;
    int cur = 0;
    bool any = false;
    for (char c : params) {
      if (c == ';') {
        n.push_back(any ? cur : 0);
        cur = 0;
        any = false;
      } else {
        cur = cur * 10 + (c - '0');
        any = true;
      }
    }
    n.push_back(any ? cur : 0);
    int p0 = n[0];
    int count = std::max(p0, 1);
    if (priv) {
      bool on = final == 'h';
      if (p0 == 25) cursor_visible_ = on;
      if (p0 == 2004) paste_ = on;
      if (p0 == 1004) focus_ = on;
      if (p0 == 7) autowrap_ = on;
      if (p0 == 1049 && on != alt_) SwitchScreen(on);
      return;
    }
    if (final != 'm') wrap_ = false;
    switch (final) {
      case 'A':
        row_ = std::max(row_ - count, 0);
        break;
      case 'B':
        row_ = std::min(row_ + count, height_ - 1);
        break;
      case 'C':
        col_ = std::min(col_ + count, width_ - 1);
        break;
      case 'D':
        col_ = std::max(col_ - count, 0);
        break;
      case 'H':
        row_ = std::clamp(std::max(p0, 1) - 1, 0, height_ - 1);
        col_ = std::clamp((n.size() > 1 ? std::max(n[1], 1) : 1) - 1, 0, width_ - 1);
        break;
      case 'K':
        EraseLine(row_, p0 == 2 ? 0 : col_);
        break;
      case 'n':
        if (p0 == 6) replies_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "R";
        break;
      case 'J':
        if (!alt_ && row_ == 0 && col_ == 0 && (p0 == 0 || p0 == 2)) ScrollOnClear();
        if (p0 == 2) {
          rows_ = Blank();
        } else {
          EraseLine(row_, col_);
          for (int r = row_ + 1; r < height_; ++r) EraseLine(r, 0);
        }
        break;
      default:
        break;
    }
  }

  // Like tmux (scroll-on-clear, on by default): clearing the whole normal
  // screen from its home position moves what was on it into the scroll-back.
  void ScrollOnClear() {
    std::vector<std::string> rows = Rows();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    scrollback_.insert(scrollback_.end(), rows.begin(), rows.end());
  }

  void SwitchScreen(bool to_alt) {
    if (to_alt) {
      saved_ = rows_;
      saved_row_ = row_;
      saved_col_ = col_;
      rows_ = Blank();
    } else {
      rows_ = saved_;
      row_ = saved_row_;
      col_ = saved_col_;
    }
    alt_ = to_alt;
  }

  int width_;
  int height_;
  std::vector<Row> rows_;
  std::vector<Row> saved_;
  std::vector<std::string> scrollback_;
  std::string pending_;
  std::string replies_;
  int row_ = 0, col_ = 0, saved_row_ = 0, saved_col_ = 0;
  bool wrap_ = false;
  bool cursor_visible_ = true;
  bool alt_ = false;
  bool paste_ = false;
  bool focus_ = false;
  bool autowrap_ = true;
};

}  // namespace dovrel::runtime::testing
