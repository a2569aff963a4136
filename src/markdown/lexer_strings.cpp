// Comments and strings: every quote form the languages use, with escapes
// and interpolations coloured inside.

#include "markdown/lexer.hpp"
#include "markdown/text_chars.hpp"

namespace dovrel::markdown {
namespace {

// Recognizes comments and string literals at pos_ for the code loop, and comments for markup too.
// Special() tries Comment, then AnyQuote, which goes through QuoteAt to the reader for that quote
// form, then PrefixedQuote. Ordinary strings end in QuoteBody, which splits them into text,
// escapes and interpolations; the raw forms are emitted as one token. A recognizer that fails
// emits nothing and leaves pos_ alone. In languages with colon keys, QuoteAt may finally recolour
// the string as a key.
constexpr auto kNpos = std::string_view::npos;

// A zero `b` means the language has no such prefix letter and matches nothing. Case is ignored, so
// R"…" is raw where r"…" is.
bool SameLetter(char a, char b) { return b != 0 && ToLower(a) == ToLower(b); }

}  // namespace

bool Lexer::Comment() {
  // Block comments come before line comments because one opener can begin with the other, as
  // "--[[" does with "--". A block that never closes runs to the end of the code.
  for (const BlockComment& comment : rules_.block_comments) {
    if (!At(pos_, comment.open)) continue;
    std::size_t end = code_.size();
    if (!rules_.nested_comments) {
      const std::size_t close = code_.find(comment.close, pos_ + comment.open.size());
      if (close != kNpos) end = close + comment.close.size();
    } else {
      int depth = 1;
      for (std::size_t p = pos_ + comment.open.size(); p < code_.size();) {
        if (At(p, comment.close)) {
          p += comment.close.size();
          if (--depth == 0) {
            end = p;
            break;
          }
        } else if (At(p, comment.open)) {
          p += comment.open.size();
          ++depth;
        } else {
          ++p;
        }
      }
    }
    Emit(pos_, end, TokenKind::Comment);
    pos_ = end;
    return true;
  }
  for (const std::string_view marker : rules_.line_comments) {
    if (!At(pos_, marker)) continue;
    // Keeps the "#" of "a#b" from starting a comment; at the very start of the code no blank is
    // needed.
    if (rules_.comment_after_space && pos_ > 0) {
      const char before = code_[pos_ - 1];
      if (before != ' ' && before != '\t' && before != '\n') continue;
    }
    // The newline stays outside the token, so the code loop still meets it and applies the
    // line-start rules.
    const std::size_t end = LineEnd(pos_);
    Emit(pos_, end, TokenKind::Comment);
    pos_ = end;
    return true;
  }
  return false;
}

bool Lexer::AnyQuote() {
  // Table order decides: """ must come before ", or its first two quotes would read as an empty
  // string. When a form refuses, the next quote is tried.
  for (const Quote& quote : rules_.quotes) {
    if (At(pos_, quote.open) && QuoteAt(quote)) return true;
  }
  return false;
}

bool Lexer::QuoteAt(const Quote& quote) {
  // Remembers how many tokens existed before the string, so KeyFromString can replace the pieces
  // added since.
  const std::size_t first_token = tokens_.size();
  const std::size_t start = pos_;
  bool found = true;
  switch (quote.form) {
    case QuoteForm::Plain:
      if (quote.short_only) {
        found = CharLiteral(start, start + quote.open.size(), quote.close);
      } else {
        QuoteBody(start, start + quote.open.size(), quote.close, quote.escapes, quote.interpolation, quote.multiline);
      }
      break;
    case QuoteForm::CppRaw:
      found = CppRaw(quote);
      break;
    case QuoteForm::HashRaw:
      found = HashRaw(quote);
      break;
    case QuoteForm::LuaLong:
      found = LuaLong();
      break;
  }
  if (found && (rules_.keys == KeyRule::Colon || rules_.keys == KeyRule::LineColon)) {
    KeyFromString(first_token, start);
  }
  return found;
}

// r"…", f'…', b"…", L"…", u8"…", @"…", $"…": up to three prefix letters,
// which may make the string raw or interpolated.
bool Lexer::PrefixedQuote() {
  const std::string_view prefixes = rules_.quote_prefixes;
  // A digit can belong to a prefix, like the 8 in u8"…", but cannot start one.
  if (prefixes.empty() || IsDigit(code_[pos_])) return false;
  bool raw = false;
  bool interpolated = false;
  std::size_t p = pos_;
  while (p < pos_ + 3 && p < code_.size() && prefixes.find(code_[p]) != kNpos) {
    raw = raw || SameLetter(code_[p], rules_.raw_prefix);
    interpolated = interpolated || SameLetter(code_[p], rules_.interpolation_prefix);
    ++p;
  }
  // Prefix letters alone prove nothing: "bar" may get this far on its "b", then finds no quote and
  // is read as a word.
  if (p == pos_) return false;
  for (const Quote& quote : rules_.quotes) {
    if (quote.form != QuoteForm::Plain || !At(p, quote.open)) continue;
    // Prefixes apply to double and single quotes, so a backtick string after a letter keeps its
    // own rules.
    if (quote.open.front() != '"' && quote.open.front() != '\'') continue;
    const std::size_t body = p + quote.open.size();
    if (quote.short_only) return CharLiteral(pos_, body, quote.close);
    // The token starts at the prefix. With r as raw and f as interpolation prefix, and raw strings
    // without escapes, rf"{x}\d" colours {x} as a variable and leaves \d as text.
    QuoteBody(pos_, body, quote.close, raw ? rules_.raw_escapes : quote.escapes,
              interpolated ? Interpolation::Brace : quote.interpolation, quote.multiline);
    return true;
  }
  return false;
}

// 'a', '\n', '\u{1F600}' — but not Rust's 'a lifetime, which never closes.
bool Lexer::CharLiteral(std::size_t start, std::size_t body, std::string_view close) {
  if (body >= code_.size() || code_[body] == '\n' || At(body, close)) return false;
  // Steps over exactly one character or escape. In '\'' the escape covers the second quote, so the
  // third one closes; in "'a>" a ">" stands where the quote should be, so the result is false.
  const std::size_t end = code_[body] == '\\' ? EscapeEnd(body) : body + Utf8Length(code_[body]);
  if (!At(end, close)) return false;
  Emit(start, end + close.size(), TokenKind::String);
  pos_ = end + close.size();
  return true;
}

// R"delim( … )delim"
bool Lexer::CppRaw(const Quote& quote) {
  constexpr std::size_t kLongestDelimiter = 16;
  constexpr std::string_view kNotDelimiter = " ()\\\t\n\"";
  const std::size_t delim_start = pos_ + quote.open.size();
  std::size_t paren = delim_start;
  while (paren < code_.size() && paren - delim_start <= kLongestDelimiter &&
         kNotDelimiter.find(code_[paren]) == kNpos) {
    ++paren;
  }
  // Without the parenthesis this is no raw string, and the caller goes on to the other quote
  // forms.
  if (Peek(paren) != '(') return false;
  const std::string_view delim = code_.substr(delim_start, paren - delim_start);
  std::size_t end = code_.size();
  for (std::size_t close = code_.find(')', paren + 1); close != kNpos; close = code_.find(')', close + 1)) {
    // A ")" counts just when the delimiter and a quote follow. In R"x(a)b)x" the first ")" is
    // followed by "b" and skipped; the second ends the string three bytes on.
    if (At(close + 1, delim) && Peek(close + 1 + delim.size()) == '"') {
      end = close + delim.size() + 2;
      break;
    }
  }
  Emit(pos_, end, TokenKind::String);
  pos_ = end;
  return true;
}

// r"…", r#"…"#, br##"…"## (Rust) and #"…"# (Swift): as many hashes close
// the string as opened it.
bool Lexer::HashRaw(const Quote& quote) {
  std::size_t hashes = 0;
  // The table's opener may itself end in hashes, which count toward the number needed to close.
  for (std::size_t i = quote.open.size(); i > 0 && quote.open[i - 1] == '#'; --i) ++hashes;
  std::size_t p = pos_ + quote.open.size();
  while (Peek(p) == '#') {
    ++hashes;
    ++p;
  }
  // Lets Rust's raw names through: "r#type" has no quote after the hash and is left to be read as
  // code.
  if (Peek(p) != '"') return false;
  std::size_t end = code_.size();
  for (std::size_t close = code_.find('"', p + 1); close != kNpos; close = code_.find('"', close + 1)) {
    std::size_t h = 0;
    while (h < hashes && Peek(close + 1 + h) == '#') ++h;
    // For r##"a"#b"## two hashes are needed: the quote after "a" has one and is text, the quote
    // after "b" has two and closes.
    if (h == hashes) {
      end = close + 1 + hashes;
      break;
    }
  }
  Emit(pos_, end, TokenKind::String);
  pos_ = end;
  return true;
}

// [[ … ]] and [==[ … ]==] (Lua long strings).
bool Lexer::LuaLong() {
  std::size_t p = pos_ + 1;
  std::size_t level = 0;
  while (Peek(p) == '=') {
    ++level;
    ++p;
  }
  // Ordinary indexing such as "t[1]" leaves here, as no second bracket follows.
  if (Peek(p) != '[') return false;
  std::size_t end = code_.size();
  for (std::size_t close = code_.find(']', p + 1); close != kNpos; close = code_.find(']', close + 1)) {
    std::size_t l = 0;
    while (l < level && Peek(close + 1 + l) == '=') ++l;
    // The level must match exactly: inside [==[ … ]==] a "]=]" counts one "=" instead of two and
    // stays text.
    if (l == level && Peek(close + 1 + level) == ']') {
      end = close + level + 2;
      break;
    }
  }
  Emit(pos_, end, TokenKind::String);
  pos_ = end;
  return true;
}

// The inside of a string from `body` on, up to and including `close`. An
// unclosed single-line string ends at the end of its line.
void Lexer::QuoteBody(std::size_t start, std::size_t body, std::string_view close, Escapes escapes,
                      Interpolation interpolation, bool multiline) {
  const std::size_t n = code_.size();
  std::size_t segment = start;  // start of the plain string text not yet emitted
  std::size_t p = body;
  // Emits the text so far, then the special part, and restarts the text after it. A string holding
  // a\nb gives the opening quote with a, the escape, and b with the closing quote. Empty text
  // between two parts is dropped by Emit.
  const auto piece = [&](std::size_t end, TokenKind kind) {
    Emit(segment, p, TokenKind::String);
    Emit(p, end, kind);
    segment = p = end;
  };
  while (p < n) {
    const char c = code_[p];
    if (c == close.front() && At(p, close)) {
      // Two closers in a row are one escaped quote, so 'it''s' goes on after the pair and ends at
      // the last quote.
      if (escapes == Escapes::Doubled && At(p + close.size(), close)) {
        piece(p + 2 * close.size(), TokenKind::Escape);
        continue;
      }
      p += close.size();
      break;
    }
    // Leaves pos_ on the newline, so one missing quote spoils a single line and the next starts
    // afresh.
    if (c == '\n' && !multiline) break;
    // Has to come before the interpolation test, which would take the "{" of "{{" as the start of
    // an expression.
    if (interpolation == Interpolation::Brace && (At(p, "{{") || At(p, "}}"))) {
      piece(p + 2, TokenKind::Escape);
      continue;
    }
    if (interpolation != Interpolation::None) {
      // Runs before the backslash test because Swift's \(expr) starts with a backslash too.
      // Jumping over the whole expression also keeps quotes inside it from closing the string.
      const std::size_t end = InterpolationEnd(p, interpolation, multiline);
      if (end != kNpos) {
        piece(end, TokenKind::Variable);
        continue;
      }
    }
    // Skipping the escape as a unit keeps \" from closing the string. It also steps over a newline
    // after the backslash, so a continued single-line string goes on. A backslash at the very end
    // is plain text.
    if (c == '\\' && escapes == Escapes::Backslash && p + 1 < n) {
      piece(EscapeEnd(p), TokenKind::Escape);
      continue;
    }
    if (c == '`' && escapes == Escapes::Backtick && p + 1 < n) {
      piece(p + 1 + Utf8Length(code_[p + 1]), TokenKind::Escape);
      continue;
    }
    ++p;
  }
  Emit(segment, p, TokenKind::String);
  pos_ = p;
}

// Returns npos both when no interpolation starts at p and when its bracket does not close, within
// the line unless the string is multiline; QuoteBody then treats the character as ordinary text.
std::size_t Lexer::InterpolationEnd(std::size_t p, Interpolation interpolation, bool multiline) const {
  const char c = code_[p];
  const char next = Peek(p + 1);
  switch (interpolation) {
    case Interpolation::None:
      return kNpos;
    case Interpolation::Dollar:
      if (c != '$') return kNpos;
      if (next == '{') return MatchingClose(p + 1, '{', '}', multiline);
      if (IsAlpha(next) || next == '_') return PlainNameEnd(p + 1);
      if (IsDigit(next) || next == '@' || next == '?' || next == '#' || next == '!') return p + 2;
      return kNpos;
    case Interpolation::DollarBrace:
      return c == '$' && next == '{' ? MatchingClose(p + 1, '{', '}', multiline) : kNpos;
    case Interpolation::Brace:
      return c == '{' ? MatchingClose(p, '{', '}', multiline) : kNpos;
    case Interpolation::HashBrace:
      return c == '#' && next == '{' ? MatchingClose(p + 1, '{', '}', multiline) : kNpos;
    case Interpolation::BackslashParen:
      return c == '\\' && next == '(' ? MatchingClose(p + 1, '(', ')', multiline) : kNpos;
  }
  return kNpos;
}

// \n, \x41, \u00e9, \u{1F600}, \U0001F600, \101, or a backslash and any
// one character.
std::size_t Lexer::EscapeEnd(std::size_t p) const {
  const std::size_t q = p + 1;
  if (q >= code_.size()) return code_.size();
  // Stops early at a non-hex character, so the length is an upper limit: "\x4g" ends after the 4.
  const auto hex_run = [&](std::size_t from, std::size_t longest) {
    std::size_t e = from;
    while (e < from + longest && IsHex(Peek(e))) ++e;
    return e;
  };
  const char c = code_[q];
  switch (c) {
    case 'x':
      return hex_run(q + 1, 2);
    case 'u':
      if (Peek(q + 1) == '{') {
        const std::size_t close = code_.find('}', q + 2);
        return close != kNpos && close - q < 12 && close < LineEnd(q) ? close + 1 : q + 1;
      }
      return hex_run(q + 1, 4);
    case 'U':
      return hex_run(q + 1, 8);
    default:
      if (c >= '0' && c <= '7') {
        // At most three octal digits, the first included: "\1018" is the escape "\101" and then
        // the text "8".
        std::size_t e = q + 1;
        while (e < q + 3 && Peek(e) >= '0' && Peek(e) <= '7') ++e;
        return e;
      }
      // Takes the whole UTF-8 character, so a token does not end in the middle of one.
      return q + Utf8Length(c);
  }
}

// "name": in JSON and YAML a string before a colon is a key.
void Lexer::KeyFromString(std::size_t first_token, std::size_t start) {
  if (Peek(SkipBlanks(pos_)) != ':') return;
  // Drops the string's text and escape pieces and puts one Key token over the full range, quotes
  // included. The colon is left for the code loop.
  tokens_.resize(first_token);
  Emit(start, pos_, TokenKind::Key);
}

}  // namespace dovrel::markdown
