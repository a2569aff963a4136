#include "markdown/ink.hpp"

#include <algorithm>

namespace dovrel::markdown {
namespace {

// Palette fields in `Color` order (Default has none).
constexpr std::string Palette::* kFields[] = {
    &Palette::text,          &Palette::heading1,      &Palette::heading,      &Palette::inline_code,
    &Palette::link,          &Palette::link_url,      &Palette::image,        &Palette::quote_bar,
    &Palette::quote_text,    &Palette::list_marker,   &Palette::task_done,    &Palette::task_open,
    &Palette::rule,          &Palette::table_border,  &Palette::table_header, &Palette::html,
    &Palette::code_frame,    &Palette::alert_note,    &Palette::alert_tip,    &Palette::alert_important,
    &Palette::alert_warning, &Palette::alert_caution, &Palette::code,         &Palette::keyword,
    &Palette::type,          &Palette::literal,       &Palette::number,       &Palette::string,
    &Palette::escape,        &Palette::comment,       &Palette::function,     &Palette::annotation,
    &Palette::preprocessor,  &Palette::variable,      &Palette::key,          &Palette::tag,
    &Palette::attribute,     &Palette::operator_sign, &Palette::diff_add,     &Palette::diff_delete,
    &Palette::diff_hunk,     &Palette::diff_header,
};
// Checks the length only: two swapped rows would still compile and trade their colours. A new
// `Color` needs its row one place below its value: Keyword is 24 and reads kFields[23].
static_assert(std::size(kFields) + 1 == static_cast<std::size_t>(Color::Count));

// What stands in for each colour of a monochrome palette, in `Color` order.
constexpr std::uint8_t kMonochrome[] = {
    0,                               // Default
    0,                               // Text
    attr::kUnderline,                // Heading1 (bold already)
    0,                               // Heading (bold already)
    attr::kBold,                     // InlineCode
    0,                               // Link (underlined already)
    attr::kFaint,                    // LinkUrl
    attr::kItalic,                   // Image
    attr::kFaint,                    // QuoteBar
    attr::kItalic,                   // QuoteText
    attr::kBold,                     // ListMarker
    0,                               // TaskDone
    attr::kFaint,                    // TaskOpen
    attr::kFaint,                    // Rule
    attr::kFaint,                    // TableBorder
    0,                               // TableHeader (bold already)
    attr::kFaint,                    // Html
    attr::kFaint,                    // CodeFrame
    attr::kBold,                     // AlertNote
    attr::kBold,                     // AlertTip
    attr::kBold,                     // AlertImportant
    attr::kBold | attr::kUnderline,  // AlertWarning
    attr::kBold | attr::kUnderline,  // AlertCaution
    0,                               // Code
    attr::kBold,                     // Keyword
    0,                               // Type
    attr::kItalic,                   // Literal
    0,                               // Number
    attr::kItalic,                   // String
    attr::kBold,                     // Escape
    attr::kFaint | attr::kItalic,    // Comment
    0,                               // Function
    attr::kFaint,                    // Annotation
    attr::kBold,                     // Preprocessor
    attr::kItalic,                   // Variable
    attr::kBold,                     // Key
    attr::kBold,                     // Tag
    attr::kItalic,                   // Attribute
    0,                               // Operator
    attr::kBold,                     // DiffAdd
    attr::kFaint,                    // DiffDelete
    attr::kItalic,                   // DiffHunk
    attr::kBold,                     // DiffHeader
};
// Also what lets the constructor copy the whole table into `stand_in_`, which has `Color::Count`
// entries.
static_assert(std::size(kMonochrome) == static_cast<std::size_t>(Color::Count));

// Joins the set bits into one sequence in the order of `kCodes`: kBold | kItalic is 5 and gives
// "\x1b[1;3m".
std::string AttributeSequence(std::uint8_t attrs) {
  constexpr std::pair<std::uint8_t, const char*> kCodes[] = {
      {attr::kBold, "1"}, {attr::kFaint, "2"}, {attr::kItalic, "3"}, {attr::kUnderline, "4"}, {attr::kStrike, "9"},
  };
  std::string params;
  for (const auto& [bit, code] : kCodes) {
    if ((attrs & bit) == 0) continue;
    if (!params.empty()) params += ';';
    params += code;
  }
  // A sequence without parameters would reset the terminal's attributes, so an empty set must give
  // an empty string.
  return params.empty() ? std::string() : "\x1b[" + params + "m";
}

}  // namespace

// Maps name by name because the two enums count differently: Keyword is 1 in `TokenKind` and 24 in
// `Color`, so a cast would pick the wrong colour. With no default label, a compiler can warn when
// a new kind has no case.
Color ColorFor(TokenKind kind) {
  switch (kind) {
    case TokenKind::Plain:
      return Color::Code;
    case TokenKind::Keyword:
      return Color::Keyword;
    case TokenKind::Type:
      return Color::Type;
    case TokenKind::Literal:
      return Color::Literal;
    case TokenKind::Number:
      return Color::Number;
    case TokenKind::String:
      return Color::String;
    case TokenKind::Escape:
      return Color::Escape;
    case TokenKind::Comment:
      return Color::Comment;
    case TokenKind::Function:
      return Color::Function;
    case TokenKind::Annotation:
      return Color::Annotation;
    case TokenKind::Preprocessor:
      return Color::Preprocessor;
    case TokenKind::Variable:
      return Color::Variable;
    case TokenKind::Key:
      return Color::Key;
    case TokenKind::Tag:
      return Color::Tag;
    case TokenKind::Attribute:
      return Color::Attribute;
    case TokenKind::Operator:
      return Color::Operator;
    case TokenKind::DiffAdd:
      return Color::DiffAdd;
    case TokenKind::DiffDelete:
      return Color::DiffDelete;
    case TokenKind::DiffHunk:
      return Color::DiffHunk;
    case TokenKind::DiffHeader:
      return Color::DiffHeader;
  }
  // Reached only by a value outside the enumerators, which is then painted as plain code.
  return Color::Code;
}

Ink::Ink(const Palette& palette, style::Profile profile) : plain_(profile == style::Profile::NoColor) {
  if (plain_) return;
  for (std::size_t color = 1; color < kColors; ++color) {  // Default has no colour
    if (!palette.monochrome) foreground_[color] = style::ForegroundSequence(palette.*kFields[color - 1], profile);
  }
  if (palette.monochrome) std::copy(std::begin(kMonochrome), std::end(kMonochrome), stand_in_.begin());
}

void Ink::Build(std::size_t index) const {
  const std::size_t color = index / kAttrCombinations;
  const auto attrs = static_cast<std::uint8_t>(index % kAttrCombinations);
  if (!plain_)
    open_[index] = AttributeSequence(static_cast<std::uint8_t>(attrs | stand_in_[color])) + foreground_[color];
  // Set even when the slot stays empty, so that looks that change nothing are not built again on
  // each `Open`.
  built_.set(index);
}

}  // namespace dovrel::markdown
