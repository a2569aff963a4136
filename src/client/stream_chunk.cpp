#include "client/stream_chunk.hpp"

#include <charconv>
#include <cmath>

#include "core/utf8.hpp"

namespace dovrel::client {

// One pass over the payload that checks it is JSON (RFC 8259, strings in
// well-formed UTF-8, numbers that fit a double) and copies out only the three
// texts. A general JSON library spent most of a streamed answer's processor
// time here, building a token buffer and a string per key for every line.
class ChunkScanner {
 public:
  ChunkScanner(ChunkParser& out, std::string_view payload)
      : out_(out), p_(payload.data()), end_(payload.data() + payload.size()) {}

  bool Document() {
    Literal("\xEF\xBB\xBF");  // a byte order mark is allowed, as JSON readers do
    Space();
    if (Peek() == 'n') {
      if (!Literal("null")) return false;  // null counts as a chunk without choices
    } else if (!Object([this](std::string_view key) { return RootMember(key); })) {
      return false;
    }
    Space();
    return p_ == end_;
  }

 private:
  char Peek() const { return p_ < end_ ? *p_ : '\0'; }

  void Space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool Eat(char c) {
    Space();
    if (Peek() != c) return false;
    ++p_;
    return true;
  }

  bool Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // An object whose members go to `member` (called with the key, positioned
  // before the value, which it must consume).
  template <class Member>
  bool Object(Member member) {
    if (!Eat('{')) return false;
    if (Eat('}')) return true;
    for (;;) {
      std::string_view key;
      Space();
      if (!String(key_, key) || !Eat(':')) return false;
      Space();
      if (!member(key)) return false;
      if (Eat('}')) return true;
      if (!Eat(',')) return false;
    }
  }

  bool RootMember(std::string_view key) {
    if (key != "choices") return Value();
    if (Peek() == 'n') return Literal("null");
    if (!Eat('[')) return false;
    out_.count_ = 0;  // a repeated "choices" member replaces the earlier list
    if (Eat(']')) return true;
    for (;;) {
      Space();
      if (Peek() == 'n') {
        if (!Literal("null")) return false;
      } else {
        current_ = &out_.AddChoice();
        if (!Object([this](std::string_view k) { return ChoiceMember(k); })) return false;
      }
      if (Eat(']')) return true;
      if (!Eat(',')) return false;
    }
  }

  bool ChoiceMember(std::string_view key) {
    if (key != "delta") return Value();
    if (Peek() == 'n') return Literal("null");
    return Object([this](std::string_view k) { return DeltaMember(k); });
  }

  bool DeltaMember(std::string_view key) {
    std::string* target = key == "content"             ? &current_->content
                          : key == "reasoning_content" ? &current_->reasoning_content
                          : key == "reasoning"         ? &current_->reasoning
                                                       : nullptr;
    if (target == nullptr) return Value();
    if (Peek() == 'n') return Literal("null");
    std::string_view text;
    if (!String(*target, text)) return false;
    if (text.data() != target->data()) target->assign(text);
    return true;
  }

  // Any value, checked and dropped. Nesting is tracked in a reused stack of
  // brackets rather than by recursion, so no line can exhaust the C++ stack.
  bool Value() {
    nesting_.clear();
    for (;;) {
      Space();
      std::string_view ignored;
      switch (Peek()) {
        case '{':
          ++p_;
          nesting_.push_back('}');
          if (Eat('}')) {
            nesting_.pop_back();
            break;
          }
          Space();
          if (!String(skipped_, ignored) || !Eat(':')) return false;
          continue;
        case '[':
          ++p_;
          nesting_.push_back(']');
          if (Eat(']')) {
            nesting_.pop_back();
            break;
          }
          continue;
        case '"':
          if (!String(skipped_, ignored)) return false;
          break;
        case 't':
          if (!Literal("true")) return false;
          break;
        case 'f':
          if (!Literal("false")) return false;
          break;
        case 'n':
          if (!Literal("null")) return false;
          break;
        default:
          if (!Number()) return false;
      }
      // After a value: close what ends here, then expect the next element.
      for (;;) {
        if (nesting_.empty()) return true;
        if (Eat(nesting_.back())) {
          nesting_.pop_back();
          continue;
        }
        if (!Eat(',')) return false;
        if (nesting_.back() == '}') {
          Space();
          if (!String(skipped_, ignored) || !Eat(':')) return false;
        }
        break;
      }
    }
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  bool Digits() {
    const char* start = p_;
    while (p_ < end_ && Digit(*p_)) ++p_;
    return p_ != start;
  }

  // The JSON number grammar; a number too large for a double is an error,
  // as it is for the record decoders.
  bool Number() {
    const char* start = p_;
    if (Peek() == '-') ++p_;
    if (Peek() == '0') {
      ++p_;
    } else if (!Digits()) {
      return false;
    }
    bool plain = true;
    if (Peek() == '.') {
      ++p_;
      if (!Digits()) return false;
      plain = false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++p_;
      if (Peek() == '+' || Peek() == '-') ++p_;
      if (!Digits()) return false;
      plain = false;
    }
    if (plain && p_ - start <= 18) return true;
    double value = 0;
    auto [end, ec] = std::from_chars(start, p_, value);
    return ec == std::errc() && end == p_ && std::isfinite(value);
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u".
  bool Unit(unsigned& unit) {
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      int h = Hex(*p_++);
      if (h < 0) return false;
      unit = unit * 16 + static_cast<unsigned>(h);
    }
    return true;
  }

  // An escape sequence after the backslash, decoded onto `out`.
  bool Escape(std::string& out) {
    if (p_ >= end_) return false;
    switch (char c = *p_++) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u': {
        unsigned cp = 0;
        if (!Unit(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          unsigned low = 0;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          if (!Unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, static_cast<char32_t>(cp));
        return true;
      }
      default:
        return false;
    }
  }

  // A string at p_. Without escapes `value` is the payload's own bytes and
  // nothing is copied; with escapes the decoded text is built in `buffer`
  // and `value` views it.
  bool String(std::string& buffer, std::string_view& value) {
    if (Peek() != '"') return false;
    const char* start = ++p_;
    bool decoded = false;
    for (;;) {
      const char* run = p_;
      while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++p_;
          continue;
        }
        char32_t cp = 0;
        const size_t n = Utf8SequenceLength(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0, cp);
        if (n == 0) return false;
        p_ += n;
      }
      if (p_ >= end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (decoded) buffer.append(run, p_);
      if (*p_ == '"') {
        value = decoded ? std::string_view(buffer) : std::string_view(start, p_);
        ++p_;
        return true;
      }
      if (!decoded) {
        buffer.assign(start, p_);
        decoded = true;
      }
      ++p_;  // the backslash
      if (!Escape(buffer)) return false;
    }
  }

  ChunkParser& out_;
  const char* p_;
  const char* end_;
  ChunkParser::Choice* current_ = nullptr;
  std::string& key_ = out_.key_;
  std::string& skipped_ = out_.skipped_;
  std::string& nesting_ = out_.nesting_;
};

ChunkParser::Choice& ChunkParser::AddChoice() {
  if (count_ < choices_.size()) {
    Choice& c = choices_[count_++];
    c.content.clear();
    c.reasoning_content.clear();
    c.reasoning.clear();
    return c;
  }
  ++count_;
  return choices_.emplace_back();
}

bool ChunkParser::Parse(std::string_view payload) {
  count_ = 0;
  return ChunkScanner(*this, payload).Document();
}

}  // namespace dovrel::client
