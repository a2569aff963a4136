// What toml++ 3.3 must not be given. It asserts on some malformed UTF-8, and
// classifying a non-ASCII character as white space or not reaches
// __builtin_unreachable for most of them (é, U+FEFD) — which it does only
// where white space may stand: between tokens, or after the line-ending
// backslash of a multi-line string. Outside strings and comments no non-ASCII
// character is valid TOML anyway, so refusing it there loses nothing.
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
      if (cp >= 0x80 && state_ == Lex::Outside)
        return Where(fmt::format("unexpected character U+{:04X}", static_cast<uint32_t>(cp)));
      if (auto bad = Step(cp); bad) return bad;
      Advance(n, cp);
    }
    return std::nullopt;
  }

 private:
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

  // Skips the closing quotes and up to two quotes before them that belong
  // to the string (""""" ends a string whose text ends in two quotes).
  void Close(char quote) {
    size_t run = 0;
    while (at_ + run < text_.size() && text_[at_ + run] == quote && run < 5) ++run;
    for (size_t i = 1; i < run; ++i) Advance(1, U'"');  // the last one is stepped over by Run
    state_ = Lex::Outside;
  }

  std::optional<std::string> Step(char32_t cp) {
    switch (state_) {
      case Lex::Outside:
        if (cp == U'#') state_ = Lex::Comment;
        if (cp == U'"') Open(Lex::Basic, Lex::MultiBasic, "\"\"\"");
        if (cp == U'\'') Open(Lex::Literal, Lex::MultiLiteral, "'''");
        break;
      case Lex::Comment:
        if (cp == U'\n') state_ = Lex::Outside;
        break;
      case Lex::Basic:
        if (cp == U'\\' && at_ + 1 < text_.size() && static_cast<unsigned char>(text_[at_ + 1]) < 0x80)
          Advance(1, U'\\');
        if (cp == U'"' || cp == U'\n') state_ = Lex::Outside;
        break;
      case Lex::Literal:
        if (cp == U'\'' || cp == U'\n') state_ = Lex::Outside;
        break;
      case Lex::MultiBasic:
        if (cp == U'\\') return LineEndingBackslash();
        if (Next("\"\"\"")) Close('"');
        break;
      case Lex::MultiLiteral:
        if (Next("'''")) Close('\'');
        break;
    }
    return std::nullopt;
  }

  void Open(Lex single, Lex multi, std::string_view triple) {
    if (Next(triple)) {
      Advance(1, U'"');
      Advance(1, U'"');  // the third is stepped over by Run
      state_ = multi;
    } else {
      state_ = single;
    }
  }

  // A backslash in a multi-line basic string: an escape (the next character
  // is taken as it is), or the end of a line, after which toml++ skips white
  // space and must not meet a non-ASCII character first.
  std::optional<std::string> LineEndingBackslash() {
    size_t i = at_ + 1;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    if (i >= text_.size() || (text_[i] != '\n' && text_[i] != '\r')) {
      if (at_ + 1 < text_.size() && static_cast<unsigned char>(text_[at_ + 1]) < 0x80) Advance(1, U'\\');
      return std::nullopt;
    }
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
};

}  // namespace

std::optional<std::string> UnsafeForToml(std::string_view text) { return Scan(text).Run(); }

}  // namespace dovrel::config
