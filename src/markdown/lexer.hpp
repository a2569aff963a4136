// The one lexer behind every language. It walks the code once, left to
// right, and asks the language's data what each position starts. Internal to
// the highlighter; `Tokenize` is the public door.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "markdown/compiled_language.hpp"

namespace dovrel::markdown {

class Lexer {
 public:
  Lexer(std::string_view code, const Language& language);
  std::vector<Token> Run();

 private:
  // lexer.cpp: the code loop and what it dispatches to.
  void RunCode();
  void LineStart();
  bool Special();
  void Word();
  void Number();
  void Operators();
  bool Directive();
  bool SectionHeader();
  bool LineKey();
  bool EqualsKey();
  bool Sigil();
  bool Variable();

  // lexer_strings.cpp: comments and strings.
  bool Comment();
  bool AnyQuote();
  bool QuoteAt(const Quote& quote);
  bool PrefixedQuote();
  bool CharLiteral(std::size_t start, std::size_t body, std::string_view close);
  bool CppRaw(const Quote& quote);
  bool HashRaw(const Quote& quote);
  bool LuaLong();
  void QuoteBody(std::size_t start, std::size_t body, std::string_view close, Escapes escapes,
                 Interpolation interpolation, bool multiline);
  std::size_t InterpolationEnd(std::size_t p, Interpolation interpolation, bool multiline) const;
  std::size_t EscapeEnd(std::size_t p) const;
  void KeyFromString(std::size_t first_token, std::size_t start);

  // lexer_modes.cpp: whole-language modes.
  void RunDiff();
  void RunMarkup();
  void Tag();

  // Helpers.
  void Emit(std::size_t begin, std::size_t end, TokenKind kind);
  bool At(std::size_t p, std::string_view text) const { return code_.substr(p, text.size()) == text; }
  char Peek(std::size_t p) const { return p < code_.size() ? code_[p] : '\0'; }
  std::uint8_t Class(std::size_t p) const;
  bool Is(std::size_t p, std::uint8_t cls) const { return (Class(p) & cls) != 0; }
  std::size_t LineEnd(std::size_t p) const;
  std::size_t SkipBlanks(std::size_t p) const;
  std::size_t NameEnd(std::size_t p) const;       // a name with the language's extra characters
  std::size_t PlainNameEnd(std::size_t p) const;  // [A-Za-z0-9_] and non-ASCII only
  std::size_t MatchingClose(std::size_t open, char opener, char closer, bool multiline) const;

  std::string_view code_;
  const Language& lang_;
  const LanguageRules& rules_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;                      // brace nesting, for CSS properties and selectors
  TokenKind next_ = TokenKind::Plain;  // kind for the next name (after def, class …)
};

}  // namespace dovrel::markdown
