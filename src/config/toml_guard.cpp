// What toml++ 3.3 must not be given. It asserts on some malformed UTF-8, and
// classifying a non-ASCII character as white space or not reaches
// __builtin_unreachable for most of them (é, U+FEFD) — which it does where
// white space may stand: between tokens, inside a token it reads on (a bad
// value such as 7do"…"), and after the line-ending backslash of a multi-line
// string. Outside strings and comments no non-ASCII character is valid TOML
// anyway, so refusing it there loses nothing.
#include <fmt/format.h>

#include "config/internal.hpp"
#include "core/utf8.hpp"

namespace dovrel::config {

namespace {

enum class Lex { Outside, Comment, Basic, Literal, MultiBasic, MultiLiteral };

class Scan {
 public:
  explicit Scan(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;  // a byte-order mark, which toml++ skips
  }

  std::optional<std::string> Run() {
    while (at_ < text_.size()) {
      char32_t cp = 0;
      const size_t n = Utf8SequenceLength(text_, at_, cp);
      if (n == 0) return Where("invalid UTF-8");
      if (cp >= 0x80 && state_ == Lex::Outside) {
        return Where(fmt::format("unexpected character U+{:04X}", static_cast<uint32_t>(cp)));
      }
      if (auto bad = Step(cp); bad) return bad;
      Advance(n, cp);
    }
    return std::nullopt;
  }

 private:
  static constexpr char kQuote = '"';
  static constexpr char kApostrophe = '\'';

  bool Next(std::string_view s) const { return text_.substr(at_).starts_with(s); }

  void Advance(size_t n, char32_t cp) {
    at_ += n;
    if (cp == U'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }

  // A quote opens a string only where a token starts. Inside a bad token
  // (6.'…, 8;''=='…) toml++ reads on through quotes and equals signs as
  // part of the value, so once a value's bare token has begun, only white
  // space, a comma or a bracket ends it; in a key a dot ends a part too. A
  // key written without spaces in an inline table is taken as part of the
  // value, which refuses only non-ASCII text in its quoted parts.
  bool TokenStart() const { return !bare_; }

  void Outside(char32_t cp) {
    if (std::u32string_view(U" \t\r\n,[]{}").find(cp) != std::u32string_view::npos) {
      bare_ = false;
      if (cp == U'\n') in_value_ = false;
      if (cp == U'{' || cp == U',') in_value_ = false;
    } else if (cp == U'=' && !(bare_ && in_value_)) {
      bare_ = false;
      in_value_ = true;
    } else if (cp == U'.' && !in_value_) {
      bare_ = false;  // between the parts of a dotted key, where a quoted part may start
    } else {
      bare_ = true;
    }
  }

  void Open(Lex single, Lex multi, char quote) {
    if (Next(std::string(3, quote))) {
      Advance(1, U'"');
      Advance(1, U'"');  // the third is stepped over by Run
      state_ = multi;
    } else {
      state_ = single;
    }
  }

  // Skips the closing quotes and up to two before them that belong to the
  // string (""""" ends a string whose text ends in two quotes).
  void Close(char quote) {
    size_t run = 0;
    while (at_ + run < text_.size() && text_[at_ + run] == quote && run < 5) ++run;
    for (size_t i = 1; i < run; ++i) Advance(1, U'"');  // the last one is stepped over by Run
    state_ = Lex::Outside;
    bare_ = true;  // what follows a string directly belongs to its token
  }

  // The character after a backslash is taken as it is. No escape starts
  // with a non-ASCII character, and toml++ would first ask whether it is
  // white space.
  std::optional<std::string> Escape() {
    if (at_ + 1 >= text_.size()) return std::nullopt;
    if (static_cast<unsigned char>(text_[at_ + 1]) >= 0x80) return Where("a non-ASCII character after a backslash");
    Advance(1, U'\\');
    return std::nullopt;
  }

  std::optional<std::string> Step(char32_t cp) {
    switch (state_) {
      case Lex::Outside:
        if (cp == U'#' && !bare_) {
          state_ = Lex::Comment;
        } else if (cp == static_cast<char32_t>(kQuote) && TokenStart()) {
          Open(Lex::Basic, Lex::MultiBasic, kQuote);
        } else if (cp == static_cast<char32_t>(kApostrophe) && TokenStart()) {
          Open(Lex::Literal, Lex::MultiLiteral, kApostrophe);
        } else {
          Outside(cp);
        }
        break;
      case Lex::Comment:
        if (cp == U'\n') {
          state_ = Lex::Outside;
          bare_ = in_value_ = false;
        }
        break;
      case Lex::Basic:
        if (cp == U'\\') return LineEndingBackslash();
        if (cp == static_cast<char32_t>(kQuote) || cp == U'\n') {
          state_ = Lex::Outside;
          bare_ = true;
        }
        break;
      case Lex::Literal:
        if (cp == static_cast<char32_t>(kApostrophe) || cp == U'\n') {
          state_ = Lex::Outside;
          bare_ = true;
        }
        break;
      case Lex::MultiBasic:
        if (cp == U'\\') return LineEndingBackslash();
        if (Next(std::string(3, kQuote))) Close(kQuote);
        break;
      case Lex::MultiLiteral:
        if (Next(std::string(3, kApostrophe))) Close(kApostrophe);
        break;
    }
    return std::nullopt;
  }

  // A backslash in a basic string: an escape, or (in a multi-line one) the
  // end of a line, after which toml++ skips white space and must not meet a
  // non-ASCII character first.
  std::optional<std::string> LineEndingBackslash() {
    size_t i = at_ + 1;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    if (i > at_ + 1 && i < text_.size() && static_cast<unsigned char>(text_[i]) >= 0x80) {
      return Where("a non-ASCII character right after a line-ending backslash");
    }
    if (i >= text_.size() || (text_[i] != '\n' && text_[i] != '\r')) return Escape();
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\n' || text_[i] == '\r')) ++i;
    if (i < text_.size() && static_cast<unsigned char>(text_[i]) >= 0x80) {
      return Where("a non-ASCII character right after a line-ending backslash");
    }
    return std::nullopt;
  }

  std::string Where(std::string_view what) const { return fmt::format("line {}, column {}: {}", line_, column_, what); }

  std::string_view text_;
  size_t at_ = 0;
  size_t line_ = 1, column_ = 1;
  Lex state_ = Lex::Outside;
  bool bare_ = false;      // inside a token that is not a string (or right after one)
  bool in_value_ = false;  // after the equals sign of a key on this line
};

}  // namespace

std::optional<std::string> UnsafeForToml(std::string_view text) { return Scan(text).Run(); }

}  // namespace dovrel::config
