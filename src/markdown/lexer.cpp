// The code loop of the lexer: names, numbers, operators, sigils and the
// rules that only apply at the start of a line.

#include "markdown/lexer.hpp"

#include "markdown/text_chars.hpp"

namespace dovrel::markdown {
namespace {

// Splits source text into coloured byte ranges. Run picks a mode, and in code mode RunCode looks
// up the class of the byte at pos_ and hands over to a handler, which emits tokens and moves pos_
// past what it took. A recognizer that returns false leaves pos_ where it was, so the next one can
// try the same spot. Two pieces of state carry context between steps: next_ holds the kind a
// definer word gives to the following name, and depth_ counts open braces. Plain text produces no
// token, so gaps between tokens are normal.
constexpr auto kNpos = std::string_view::npos;

// Needs an upper-case first letter and a lower-case one somewhere, so "HashMap" passes while
// "MAX_SIZE" and a lone "T" do not. The word must not be empty.
bool IsCapitalized(std::string_view word) {
  if (!IsUpper(word.front())) return false;
  for (const char c : word) {
    if (IsLower(c)) return true;
  }
  return false;
}

}  // namespace

std::vector<Token> Tokenize(std::string_view code, const Language& language) { return Lexer(code, language).Run(); }

Lexer::Lexer(std::string_view code, const Language& language) : code_(code), lang_(language), rules_(*language.rules) {}

std::vector<Token> Lexer::Run() {
  // A starting guess of one token per eight bytes; the vector still grows if the code is denser.
  tokens_.reserve(code_.size() / 8 + 4);
  switch (rules_.mode) {
    case LexMode::Code:
      RunCode();
      break;
    case LexMode::Diff:
      RunDiff();
      break;
    case LexMode::Markup:
      RunMarkup();
      break;
  }
  // A member is not moved implicitly on return, so std::move avoids a copy. It also empties the
  // lexer, which is good for one run.
  return std::move(tokens_);
}

void Lexer::RunCode() {
  using namespace charclass;
  const std::size_t n = code_.size();
  bool line_start = true;
  while (pos_ < n) {
    if (line_start) {
      line_start = false;
      LineStart();
      // LineStart may have stopped at the end of the code or on a newline, so the loop condition
      // has to be checked again before a byte is read.
      continue;
    }
    const char c = code_[pos_];
    if (c == '\n') {
      ++pos_;
      line_start = true;
      // A definer reaches no further than its own line: a name on the line after "def" is coloured
      // on its own merits.
      next_ = TokenKind::Plain;
      continue;
    }
    const std::uint8_t cls = lang_.classes[static_cast<unsigned char>(c)];
    if (cls & kSpace) {
      ++pos_;
      continue;
    }
    if (cls & kIdentStart) {
      // A letter can start both a name and a prefixed string. For r"x" Special() takes the string;
      // for "return" it finds no quote after the prefix letters and Word() reads the name.
      if (!(cls & kSpecial) || !Special()) Word();
      continue;
    }
    next_ = TokenKind::Plain;  // only blanks may stand between "def" and its name
    // A marked byte may still be ordinary: the "/" of a division is no comment, so it falls
    // through to Operators().
    if ((cls & kSpecial) && Special()) continue;
    if ((cls & kDigit) || (c == '.' && Is(pos_ + 1, kDigit))) {
      Number();
    } else if (cls & kOperator) {
      Operators();
    } else {
      // Braces inside comments and strings are not counted, since those are skipped whole. A stray
      // "}" leaves the depth at zero, so later selectors are still seen as outside braces.
      if (c == '{') ++depth_;
      if (c == '}' && depth_ > 0) --depth_;
      ++pos_;
    }
  }
}

void Lexer::LineStart() {
  // Kept because pos_ moves past the blanks: a line that begins with a tab, like a make recipe,
  // must not have its "word:" read as a key.
  const std::size_t indent = pos_;
  pos_ = SkipBlanks(pos_);
  const char c = Peek(pos_);
  if (rules_.preprocessor && c == '#' && Directive()) return;
  if (rules_.section_headers && c == '[' && SectionHeader()) return;
  if (rules_.keys == KeyRule::LineColon && Peek(indent) != '\t' && LineKey()) return;
  // The result does not matter here. Either way the code loop goes on from pos_, at the end of the
  // key or at the first non-blank.
  if (rules_.keys == KeyRule::Equals) EqualsKey();
}

// The order matters. Comments go first, and full openers such as R" come before the generic prefix
// letters, which would otherwise read a raw string as a plain one. Sigils get what is left, so
// @"…" can be a string before "@" is tried as an annotation.
bool Lexer::Special() { return Comment() || AnyQuote() || PrefixedQuote() || Sigil(); }

void Lexer::Word() {
  const std::size_t start = pos_;
  std::size_t end = NameEnd(pos_);
  const std::string_view word = code_.substr(start, end - start);
  TokenKind kind = TokenKind::Plain;
  TokenKind next = TokenKind::Plain;
  // Listed words come first, so "if(" is a keyword and not a call when "if" is in the table, and a
  // listed word after a definer keeps its own kind.
  if (const WordInfo* info = lang_.words.Find(word, rules_.case_insensitive)) {
    kind = info->kind;
    next = info->next;
  } else if (next_ != TokenKind::Plain) {
    // "println!" takes the "!" into the token, while the "!=" in "a!=b" stays an operator.
    kind = next_;
  } else if (rules_.macros && Peek(end) == '!' && Peek(end + 1) != '=') {
    ++end;
    kind = TokenKind::Function;
  } else if (rules_.calls && Peek(end) == '(') {
    kind = TokenKind::Function;
  } else if (rules_.dashed_commands && IsUpper(word.front()) && word.find('-') != kNpos) {
    // Comes before the selector test but needs an open brace: in "a:hover { color: red }" the "a"
    // is a tag and "color" a key, unless the word lists claim them.
    kind = TokenKind::Function;
  } else if (rules_.keys == KeyRule::BraceColon && depth_ > 0 && Peek(SkipBlanks(end)) == ':') {
    kind = TokenKind::Key;
  } else if (rules_.selectors && depth_ == 0) {
    kind = TokenKind::Tag;
  } else if (rules_.capitalized_types && IsCapitalized(word)) {
    kind = TokenKind::Type;
  }
  Emit(start, end, kind);
  pos_ = end;
  // Overwrites the old value even when it is Plain, so a definer affects just one name.
  next_ = next;
}

void Lexer::Number() {
  std::size_t p = pos_;
  // After a radix prefix "e" is a digit, so "0xe+1" must end before the plus, while "1e+5" is one
  // number.
  const bool radix = code_[p] == '0' && (Peek(p + 1) == 'x' || Peek(p + 1) == 'X' || Peek(p + 1) == 'b' ||
                                         Peek(p + 1) == 'B' || Peek(p + 1) == 'o' || Peek(p + 1) == 'O');
  if (radix) p += 2;
  bool seen_dot = false;
  while (p < code_.size()) {
    const char c = code_[p];
    // Takes letters as well as digits, which keeps suffixes and units such as "10px" or "100ul"
    // inside the number.
    if (IsAlnum(c) || c == '_') {
      const char sign = Peek(p + 1);
      if (!radix && (c == 'e' || c == 'E') && (sign == '+' || sign == '-') && IsDigit(Peek(p + 2))) {
        p += 2;
      }
      // A dot belongs to the number just when a digit follows, so "1..5" stops after "1" and
      // "3.abs" after "3".
      ++p;
    } else if (c == '.' && !seen_dot && !radix && IsDigit(Peek(p + 1))) {
      seen_dot = true;
      ++p;
    } else {
      break;
    }
  }
  Emit(pos_, p, TokenKind::Number);
  pos_ = p;
}

void Lexer::Operators() {
  // The first character is taken unchecked, because Special() has already refused it if it was
  // marked. Later marked ones end the run: in "=//x" the "=" stands alone and the comment is still
  // found.
  std::size_t p = pos_ + 1;
  while (Is(p, charclass::kOperator) && !Is(p, charclass::kSpecial)) ++p;
  Emit(pos_, p, TokenKind::Operator);
  pos_ = p;
}

// "#include <x.h>": the directive, and a bracketed header name as a string.
bool Lexer::Directive() {
  // Blanks may separate "#" from the name, as in "#  define". Without a letter there, the "#" goes
  // back to the code loop.
  const std::size_t name = SkipBlanks(pos_ + 1);
  if (!IsAlpha(Peek(name))) return false;
  const std::size_t end = PlainNameEnd(name);
  Emit(pos_, end, TokenKind::Preprocessor);
  pos_ = end;
  const std::string_view word = code_.substr(name, end - name);
  if (word == "include" || word == "import") {
    const std::size_t open = SkipBlanks(end);
    const std::size_t close = Peek(open) == '<' ? code_.find('>', open) : kNpos;
    // The search for ">" can run past the line, so the hit is checked against the line end.
    // Without a match pos_ stays after the directive and the rest is lexed as code.
    if (close != kNpos && close < LineEnd(open)) {
      Emit(open, close + 1, TokenKind::String);
      pos_ = close + 1;
    }
  }
  return true;
}

// "[table]" or "[[array]]" alone on its line.
bool Lexer::SectionHeader() {
  const std::size_t line_end = LineEnd(pos_);
  const std::size_t close = code_.find(']', pos_);
  if (close == kNpos || close >= line_end) return false;
  std::size_t end = close + 1;
  // For "[[bin]]" the first "]" is found at 5 and this step takes in the second, giving a token of
  // 7 bytes.
  if (Peek(end) == ']') ++end;
  const std::size_t rest = SkipBlanks(end);
  // Anything but a comment or a carriage return after the bracket means a value, such as the row
  // "[1, 2]," of a multi-line array.
  if (rest < line_end && code_[rest] != '#' && code_[rest] != ';' && code_[rest] != '\r') return false;
  Emit(pos_, end, TokenKind::Type);
  pos_ = end;
  return true;
}

// "key: value" and "- key: value" (YAML), "target: deps" (make).
bool Lexer::LineKey() {
  std::size_t p = pos_;
  while (Peek(p) == '-' && (Peek(p + 1) == ' ' || Peek(p + 1) == '\t')) p = SkipBlanks(p + 1);
  // Quotes are excluded because KeyFromString handles quoted keys, and "-" because a dash still
  // here has no blank after it, as in "---".
  constexpr std::string_view kNotKeyStart = "\n\r#\"'{[&*!|>%@`-$";
  if (p >= code_.size() || kNotKeyStart.find(code_[p]) != kNpos) return false;
  const std::size_t line_end = LineEnd(p);
  for (std::size_t r = p; r < line_end; ++r) {
    const char c = code_[r];
    // A "#" after a blank starts a comment, so no key follows. Reading r - 1 stays in bounds
    // because the first character cannot be "#".
    if (c == '#' && (code_[r - 1] == ' ' || code_[r - 1] == '\t')) return false;
    if (c != ':') continue;
    const char after = Peek(r + 1);
    if (r + 1 != line_end && after != ' ' && after != '\t' && after != '\r' && after != '=') continue;
    std::size_t key_end = r;
    while (key_end > p && (code_[key_end - 1] == ' ' || code_[key_end - 1] == '\t')) --key_end;
    if (key_end == p) return false;
    // List dashes are emitted before the key to keep the tokens in text order. pos_ then stops
    // before the colon, which the code loop reads.
    for (std::size_t d = pos_; d < p; ++d) {
      if (code_[d] == '-') Emit(d, d + 1, TokenKind::Operator);
    }
    Emit(p, key_end, TokenKind::Key);
    pos_ = key_end;
    return true;
  }
  return false;
}

// "key = value", "a.b-c = value", "\"quoted key\" = value" (TOML, INI).
bool Lexer::EqualsKey() {
  std::size_t end = pos_;
  const char c = Peek(pos_);
  // A quoted key must close on its own line; otherwise nothing is taken and the code loop sees the
  // quote.
  if (c == '"' || c == '\'') {
    const std::size_t close = code_.find(c, pos_ + 1);
    if (close == kNpos || close >= LineEnd(pos_)) return false;
    end = close + 1;
  } else {
    while (Is(end, charclass::kIdentChar) || Peek(end) == '.') ++end;
  }
  // The "=" is only looked at, not consumed, so the code loop still reads it and the value.
  if (end == pos_ || Peek(SkipBlanks(end)) != '=') return false;
  Emit(pos_, end, TokenKind::Key);
  pos_ = end;
  return true;
}

bool Lexer::Sigil() {
  const char c = code_[pos_];
  if (c == rules_.annotation_sigil && Is(pos_ + 1, charclass::kIdentStart)) {
    // Follows dotted names: "@app.route(" gives "@app.route". A dot with no name after it stays
    // outside.
    std::size_t end = NameEnd(pos_ + 1);
    while (Peek(end) == '.' && Is(end + 1, charclass::kIdentStart)) end = NameEnd(end + 1);
    Emit(pos_, end, TokenKind::Annotation);
    pos_ = end;
    return true;
  }
  if (rules_.variables != VariableRule::None && Variable()) return true;
  if (c == '#' && rules_.hash_attributes &&
      (Peek(pos_ + 1) == '[' || (Peek(pos_ + 1) == '!' && Peek(pos_ + 2) == '['))) {
    const std::size_t open = code_.find('[', pos_);
    // Nested brackets are balanced, across lines if needed. An attribute that never closes is
    // limited to the current line, so it does not colour the rest of the code.
    std::size_t end = MatchingClose(open, '[', ']', true);
    if (end == kNpos) end = LineEnd(pos_);
    Emit(pos_, end, TokenKind::Annotation);
    pos_ = end;
    return true;
  }
  if (rules_.selectors && (c == '#' || c == '.')) {
    if (depth_ == 0 && Is(pos_ + 1, charclass::kIdentStart)) {
      const std::size_t end = NameEnd(pos_ + 1);
      Emit(pos_, end, TokenKind::Attribute);
      pos_ = end;
      return true;
    }
    if (depth_ > 0 && c == '#') {
      std::size_t end = pos_ + 1;
      while (IsHex(Peek(end))) ++end;
      // The hex run must end the name: "#fff;" is a colour, but "#facets" stops at "t" and is not.
      if (end > pos_ + 1 && !Is(end, charclass::kIdentChar)) {
        Emit(pos_, end, TokenKind::Number);
        pos_ = end;
        return true;
      }
    }
  }
  // The byte before rules out "Foo::Bar" and "key:value", where the colon belongs to something
  // else; pos_ == 0 has no byte before.
  if (c == ':' && rules_.symbols && Is(pos_ + 1, charclass::kIdentStart) &&
      (pos_ == 0 || !(Is(pos_ - 1, charclass::kIdentChar) || code_[pos_ - 1] == ':'))) {
    const std::size_t end = NameEnd(pos_ + 1);
    Emit(pos_, end, TokenKind::Literal);
    pos_ = end;
    return true;
  }
  return false;
}

bool Lexer::Variable() {
  constexpr std::string_view kShellSpecials = "@*#?$!-";
  const char c = code_[pos_];
  const char next = Peek(pos_ + 1);
  const bool named = IsAlpha(next) || next == '_';
  // Stays npos when no form matches or a bracket does not close on the line; then pos_ is
  // untouched and the caller tries something else.
  std::size_t end = kNpos;
  switch (rules_.variables) {
    case VariableRule::None:
      return false;
    case VariableRule::Shell:
      if (c != '$') return false;
      if (next == '(') {  // $( and $(( open a substitution; its contents are code
        Emit(pos_, pos_ + 2, TokenKind::Operator);
        pos_ += 2;
        return true;
      }
      // Digits and special parameters take a single character, so "$10" is the variable "$1"
      // followed by the number "0".
      if (next == '{')
        end = MatchingClose(pos_ + 1, '{', '}', false);
      else if (named)
        end = PlainNameEnd(pos_ + 1);
      else if (IsDigit(next) || (next != '\0' && kShellSpecials.find(next) != kNpos))
        end = pos_ + 2;
      break;
    // Any character but a blank or newline may follow, so "$$" is taken as a pair and its second
    // dollar cannot start another variable.
    case VariableRule::Make:
      if (c != '$') return false;
      if (next == '(')
        end = MatchingClose(pos_ + 1, '(', ')', false);
      else if (next == '{')
        end = MatchingClose(pos_ + 1, '{', '}', false);
      else if (next != '\0' && next != ' ' && next != '\t' && next != '\n')
        end = pos_ + 2;
      break;
    case VariableRule::Dollar:
      if (c == '$' && named) end = PlainNameEnd(pos_ + 1);
      break;
    case VariableRule::PowerShell:
      if (c != '$') return false;
      if (next == '{') {
        end = MatchingClose(pos_ + 1, '{', '}', false);
      } else if (named) {
        end = PlainNameEnd(pos_ + 1);
        if (Peek(end) == ':' && IsAlpha(Peek(end + 1))) end = PlainNameEnd(end + 1);  // $env:PATH
      } else if (next == '$' || next == '?' || next == '^') {
        end = pos_ + 2;
      }
      break;
    case VariableRule::Ruby:
      if (c == '@') {
        const std::size_t name = Peek(pos_ + 1) == '@' ? pos_ + 2 : pos_ + 1;
        if (IsAlpha(Peek(name)) || Peek(name) == '_') end = PlainNameEnd(name);
      } else if (c == '$' && named) {
        end = PlainNameEnd(pos_ + 1);
      }
      break;
  }
  if (end == kNpos) return false;
  TokenKind kind = TokenKind::Variable;
  // The lookup includes the sigil, so a table has to list "$true" with its dollar. Kinds other
  // than Literal are ignored here.
  const WordInfo* info = lang_.words.Find(code_.substr(pos_, end - pos_), rules_.case_insensitive);
  if (info != nullptr && info->kind == TokenKind::Literal) kind = TokenKind::Literal;  // $true
  Emit(pos_, end, kind);
  pos_ = end;
  return true;
}

// Offsets are stored in 32 bits, so the code must be shorter than 4 GiB. Empty ranges are dropped,
// which lets callers emit a piece without checking its length.
void Lexer::Emit(std::size_t begin, std::size_t end, TokenKind kind) {
  if (begin >= end || kind == TokenKind::Plain) return;
  const auto b = static_cast<std::uint32_t>(begin);
  const auto e = static_cast<std::uint32_t>(end);
  // Touching tokens of one kind become one. "1.2.3" is lexed as "1.2" and ".3" but ends up as a
  // single Number.
  if (!tokens_.empty() && tokens_.back().end == b && tokens_.back().kind == kind) {
    tokens_.back().end = e;
    return;
  }
  tokens_.push_back(Token{b, e, kind});
}

// Past the end no class is set, so loops built on Is() stop there without a bounds check of their
// own.
std::uint8_t Lexer::Class(std::size_t p) const {
  return p < code_.size() ? lang_.classes[static_cast<unsigned char>(code_[p])] : 0;
}

std::size_t Lexer::LineEnd(std::size_t p) const {
  const std::size_t nl = code_.find('\n', p);
  return nl == kNpos ? code_.size() : nl;
}

std::size_t Lexer::SkipBlanks(std::size_t p) const {
  while (p < code_.size() && (code_[p] == ' ' || code_[p] == '\t')) ++p;
  return p;
}

std::size_t Lexer::NameEnd(std::size_t p) const {
  while (Is(p, charclass::kIdentChar)) ++p;
  return p;
}

// Ignores the language's extra name characters, so "$name-old" ends the variable before the dash
// even where "-" may continue a name.
std::size_t Lexer::PlainNameEnd(std::size_t p) const {
  while (p < code_.size() && (IsAlnum(code_[p]) || code_[p] == '_' || static_cast<unsigned char>(code_[p]) >= 0x80)) {
    ++p;
  }
  return p;
}

// The position after the `closer` that balances the `opener` at `open`, or
// npos when the text (or, unless `multiline`, the line) ends first.
std::size_t Lexer::MatchingClose(std::size_t open, char opener, char closer, bool multiline) const {
  // `open` must be the position of an opener, which brings the depth to 1. For "{a{b}c}" the depth
  // goes 1, 2, 1, 0 and the result is 7.
  int depth = 0;
  for (std::size_t p = open; p < code_.size(); ++p) {
    const char c = code_[p];
    if (c == opener) {
      ++depth;
    } else if (c == closer) {
      if (--depth == 0) return p + 1;
    } else if (c == '\n' && !multiline) {
      return kNpos;
    }
  }
  return kNpos;
}

}  // namespace dovrel::markdown
