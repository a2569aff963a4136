// Colour parsing and palette lowering shared by the styling layer's sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "style/style.hpp"

namespace dovrel::style::detail {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

/// "#RRGGBB" (either case) → channels; anything else → nullopt.
std::optional<Rgb> ParseColor(std::string_view hex);
/// Nearest entry of the xterm 256-colour palette (cube or grey ramp), 16..255.
int To256(const Rgb& c);
/// Nearest of the 16 basic colours, 0..15.
int To16(const Rgb& c);
/// A short escape sequence built without touching the heap.
class Sgr {
 public:
  /// Opens a new parameter ("\x1b[" first, then ';' between parameters).
  void Separator() { Put(len_ == 0 ? std::string_view("\x1b[") : std::string_view(";")); }
  void Put(std::string_view s) {
    for (char c : s) buf_[len_++] = c;
  }
  void PutInt(int v);
  /// The finished sequence ("...m"), or empty when no parameter was added.
  std::string_view Finish() {
    if (len_ == 0) return {};
    buf_[len_++] = 'm';
    return {buf_, len_};
  }

 private:
  char buf_[48];  // longest: "\x1b[1;4;38;2;255;255;255m"
  size_t len_ = 0;
};

/// Adds the parameters selecting `hex` as foreground ("38;2;r;g;b",
/// "38;5;n" or "3x"/"9x"); false (nothing added) for NoColor or a bad colour.
bool AddForeground(Sgr& sgr, std::string_view hex, Profile profile);

}  // namespace dovrel::style::detail
