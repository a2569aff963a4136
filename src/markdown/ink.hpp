// How the renderer turns a look (a palette colour plus text attributes) into
// the escape sequence that opens it. All sequences are resolved once, when
// the renderer is built, for the colour profile it was given; under the
// no-colour profile every look opens with nothing, so the output is plain.
// A monochrome palette keeps the attributes and swaps each colour for an
// attribute of its own (comments dim, keywords bold …).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "markdown/highlight.hpp"
#include "markdown/palette.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {

enum class Color : std::uint8_t {
  Default,  // the terminal's foreground
  Text,
  Heading1,
  Heading,
  InlineCode,
  Link,
  LinkUrl,
  Image,
  QuoteBar,
  QuoteText,
  ListMarker,
  TaskDone,
  TaskOpen,
  Rule,
  TableBorder,
  TableHeader,
  Html,
  CodeFrame,
  AlertNote,
  AlertTip,
  AlertImportant,
  AlertWarning,
  AlertCaution,
  Code,
  Keyword,
  Type,
  Literal,
  Number,
  String,
  Escape,
  Comment,
  Function,
  Annotation,
  Preprocessor,
  Variable,
  Key,
  Tag,
  Attribute,
  Operator,
  DiffAdd,
  DiffDelete,
  DiffHunk,
  DiffHeader,
  Count,
};

namespace attr {
inline constexpr std::uint8_t kBold = 1;
inline constexpr std::uint8_t kFaint = 2;
inline constexpr std::uint8_t kItalic = 4;
inline constexpr std::uint8_t kUnderline = 8;
inline constexpr std::uint8_t kStrike = 16;
inline constexpr std::uint8_t kAll = 31;
}  // namespace attr

struct Look {
  Color color = Color::Default;
  std::uint8_t attrs = 0;

  Look With(std::uint8_t more) const { return {color, static_cast<std::uint8_t>(attrs | more)}; }
  Look In(Color other) const { return {other, attrs}; }
  friend bool operator==(const Look&, const Look&) = default;
};

/// The colour a code token is painted with; plain code gets `Color::Code`.
Color ColorFor(TokenKind kind);

class Ink {
 public:
  Ink(const Palette& palette, style::Profile profile);

  /// The sequence that opens `look`; empty when the look changes nothing.
  /// Each is put together on first use: a rendering meets a few dozen of
  /// the thousand-odd looks, and a renderer is built on every resize.
  const std::string& Open(Look look) const {
    const std::size_t index = static_cast<std::size_t>(look.color) * kAttrCombinations + (look.attrs & attr::kAll);
    if (!built_[index]) Build(index);
    return open_[index];
  }

 private:
  static constexpr std::size_t kColors = static_cast<std::size_t>(Color::Count);
  static constexpr std::size_t kAttrCombinations = attr::kAll + 1;

  void Build(std::size_t index) const;

  bool plain_ = false;                            // the no-colour profile: every look opens with nothing
  std::array<std::string, kColors> foreground_;   // per colour, empty for none
  std::array<std::uint8_t, kColors> stand_in_{};  // attributes a monochrome palette adds per colour
  mutable std::array<std::string, kColors * kAttrCombinations> open_;
  mutable std::bitset<kColors * kAttrCombinations> built_;
};

}  // namespace dovrel::markdown
