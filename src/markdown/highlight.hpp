// Our own code highlighter: one table-driven lexer, with each language given
// as data (comment markers, string forms, word lists, a few switches). It
// produces token ranges only; colouring them is the renderer's business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::markdown {

enum class TokenKind : std::uint8_t {
  Plain,
  Keyword,
  Type,
  Literal,  // true, false, null, None, nil …
  Number,
  String,
  Escape,  // \n, \x41, &amp; … inside strings and markup
  Comment,
  Function,    // calls, definitions, shell built-ins, macros
  Annotation,  // @decorator, #[attribute]
  Preprocessor,
  Variable,  // $var, ${…}, @ivar, string interpolation
  Key,       // JSON, YAML and TOML keys, CSS properties
  Tag,
  Attribute,
  Operator,
  DiffAdd,
  DiffDelete,
  DiffHunk,
  DiffHeader,
};

/// A coloured range [begin, end) of the code; the gaps are plain text.
struct Token {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  TokenKind kind = TokenKind::Plain;
};

struct Language;

/// The language named `name` (a fence info word such as "py", "C++" or
/// "{.rust}"), matched without regard to case; nullptr when unknown.
const Language* FindLanguage(std::string_view name);

/// The canonical name of a language ("python" for "py").
std::string_view LanguageName(const Language& language);

/// Tokens of `code` in order, never overlapping, plain gaps left out; tokens
/// may span lines (block comments, multi-line strings). Code longer than
/// 4 GiB is not supported.
std::vector<Token> Tokenize(std::string_view code, const Language& language);

}  // namespace dovrel::markdown
