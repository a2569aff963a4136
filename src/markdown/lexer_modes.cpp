// Languages lexed line by line (diffs) or by tags (HTML, XML) instead of by
// the code loop.

#include "markdown/lexer.hpp"
#include "markdown/text_chars.hpp"

namespace dovrel::markdown {
namespace {

// Colours diffs and markup without the byte classes or the word map. RunDiff gives each non-empty
// line one kind, judged by how it starts, and leaves unmatched lines plain. RunMarkup scans for
// "<" and "&", and hands a tag to Tag(), which consumes it up to its end and sets pos_ for the
// scan to go on. Both use the shared Emit, so touching pieces of the same kind merge.
constexpr auto kNpos = std::string_view::npos;

bool IsMarkupName(char c) {
  return IsAlnum(c) || c == ':' || c == '_' || c == '.' || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

TokenKind DiffLineKind(std::string_view line) {
  constexpr std::string_view kHeaders[] = {
      "+++ ",        "--- ",      "diff ",       "index ", "new file mode", "deleted file mode", "similarity index",
      "rename from", "rename to", "Binary files"};
  // Headers are tested before the single signs, or "+++ b/file" would count as an added line.
  for (const std::string_view header : kHeaders) {
    if (line.starts_with(header)) return TokenKind::DiffHeader;
  }
  if (line.starts_with("@@")) return TokenKind::DiffHunk;
  if (line.starts_with('+')) return TokenKind::DiffAdd;
  if (line.starts_with('-')) return TokenKind::DiffDelete;
  return TokenKind::Plain;
}

}  // namespace

void Lexer::RunDiff() {
  while (pos_ < code_.size()) {
    const std::size_t end = LineEnd(pos_);
    Emit(pos_, end, DiffLineKind(code_.substr(pos_, end - pos_)));
    // Steps over the newline. That gap also keeps two added lines as separate tokens, since Emit
    // joins only ranges that touch.
    pos_ = end + 1;
  }
}

void Lexer::RunMarkup() {
  while (pos_ < code_.size()) {
    const char c = code_[pos_];
    if (c == '<') {
      // Comments and CDATA go before Tag(), which accepts "<!" and would end at the first ">"
      // inside them.
      if (Comment()) continue;
      if (At(pos_, "<![CDATA[")) {
        const std::size_t close = code_.find("]]>", pos_);
        const std::size_t end = close == kNpos ? code_.size() : close + 3;
        Emit(pos_, end, TokenKind::String);
        pos_ = end;
        continue;
      }
      const char next = Peek(pos_ + 1);
      // In "a < b" a blank follows, so the "<" stays plain text.
      if (IsAlpha(next) || next == '/' || next == '!' || next == '?') {
        Tag();
        continue;
      }
    } else if (c == '&') {  // &amp; &#169; &#x1F600;
      // At most 11 characters are tried after the "&", and a ";" must follow: "&amp;" is an
      // escape, "fish & chips" is not.
      std::size_t end = pos_ + 1;
      while (end < pos_ + 12 && (IsAlnum(Peek(end)) || Peek(end) == '#')) ++end;
      if (end > pos_ + 1 && Peek(end) == ';') {
        Emit(pos_, end + 1, TokenKind::Escape);
        pos_ = end + 1;
        continue;
      }
    }
    ++pos_;
  }
}

// <name attr="value" flag>, </name>, <?xml … ?>, <!DOCTYPE …>
void Lexer::Tag() {
  // For <a href="x"> the tokens are "<a", "href", the quoted value and ">". In "<br/>" the two tag
  // pieces touch and merge into one.
  std::size_t p = pos_ + 1;
  if (Peek(p) == '/' || Peek(p) == '!' || Peek(p) == '?') ++p;
  while (IsMarkupName(Peek(p))) ++p;
  Emit(pos_, p, TokenKind::Tag);
  while (p < code_.size()) {
    const char c = code_[p];
    if (c == '>') {
      Emit(p, p + 1, TokenKind::Tag);
      ++p;
      break;
    }
    if ((c == '/' || c == '?') && Peek(p + 1) == '>') {
      Emit(p, p + 2, TokenKind::Tag);
      p += 2;
      break;
    }
    // An unclosed tag ends where the next "<" begins, and RunMarkup starts again from there.
    if (c == '<') break;
    if (c == '"' || c == '\'') {
      // Jumps to the matching quote, so a ">" inside a value does not end the tag. Without a
      // closing quote the rest of the code is the value.
      const std::size_t close = code_.find(c, p + 1);
      const std::size_t end = close == kNpos ? code_.size() : close + 1;
      Emit(p, end, TokenKind::String);
      p = end;
    } else if (IsMarkupName(c)) {
      const std::size_t start = p;
      while (IsMarkupName(Peek(p))) ++p;
      Emit(start, p, TokenKind::Attribute);
    } else {
      ++p;
    }
  }
  pos_ = p;
}

}  // namespace dovrel::markdown
