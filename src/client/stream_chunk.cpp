#include "client/stream_chunk.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace dovrel::client {

namespace {
// What the next value is, seen from the chunk's shape.
enum class Role { Root, Choices, Choice, Delta, Text, Other };
}  // namespace

// The SAX handler nlohmann drives; returning false aborts the parse.
class ChunkSax {
 public:
  using json = nlohmann::json;

  explicit ChunkSax(ChunkParser& out) : out_(out) {}

  bool null() { return Scalar(false); }
  bool boolean(bool) { return Scalar(true); }
  bool number_integer(json::number_integer_t) { return Scalar(true); }
  bool number_unsigned(json::number_unsigned_t) { return Scalar(true); }
  bool number_float(json::number_float_t, const json::string_t&) { return Scalar(true); }
  bool binary(json::binary_t&) { return Scalar(true); }

  bool string(json::string_t& s) {
    if (Expect() == Role::Text) {
      target_->assign(s);
      return true;
    }
    return Scalar(true);
  }

  bool start_object(std::size_t) {
    switch (Expect()) {
      case Role::Other:
        ++skip_;
        return true;
      case Role::Root:
      case Role::Delta:
        return Push(Expect());
      case Role::Choice:
        current_ = &out_.AddChoice();
        return Push(Role::Choice);
      default:
        return false;
    }
  }

  bool start_array(std::size_t) {
    Role role = Expect();
    if (role == Role::Other) {
      ++skip_;
      return true;
    }
    if (role != Role::Choices) return false;
    out_.count_ = 0;  // a repeated "choices" member replaces the earlier list
    return Push(Role::Choices);
  }

  bool key(json::string_t& k) {
    next_ = Role::Other;
    if (skip_ > 0) return true;
    switch (stack_[depth_ - 1]) {
      case Role::Root:
        if (k == "choices") next_ = Role::Choices;
        break;
      case Role::Choice:
        if (k == "delta") next_ = Role::Delta;
        break;
      case Role::Delta:
        target_ = k == "content"             ? &current_->Content
                  : k == "reasoning_content" ? &current_->ReasoningContent
                  : k == "reasoning"         ? &current_->Reasoning
                                             : nullptr;
        if (target_) next_ = Role::Text;
        break;
      default:
        break;
    }
    return true;
  }

  bool end_object() { return Pop(); }
  bool end_array() { return Pop(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  Role Expect() const {
    if (skip_ > 0) return Role::Other;
    if (depth_ == 0) return Role::Root;
    if (stack_[depth_ - 1] == Role::Choices) return Role::Choice;
    return next_;
  }

  // A non-string scalar: fine where anything may stand or where null means
  // "absent"; anything else is a type mismatch.
  bool Scalar(bool not_null) {
    Role role = Expect();
    return role == Role::Other || !not_null;
  }

  bool Push(Role role) {
    if (depth_ == stack_.size()) return false;
    stack_[depth_++] = role;
    next_ = Role::Other;
    return true;
  }

  bool Pop() {
    if (skip_ > 0) {
      --skip_;
    } else if (depth_ > 0) {
      --depth_;
    }
    return true;
  }

  ChunkParser& out_;
  std::array<Role, 4> stack_{};
  size_t depth_ = 0;
  int skip_ = 0;
  Role next_ = Role::Other;
  std::string* target_ = nullptr;
  ChunkParser::Choice* current_ = nullptr;
};

ChunkParser::Choice& ChunkParser::AddChoice() {
  if (count_ < choices_.size()) {
    Choice& c = choices_[count_++];
    c.Content.clear();
    c.ReasoningContent.clear();
    c.Reasoning.clear();
    return c;
  }
  ++count_;
  return choices_.emplace_back();
}

bool ChunkParser::Parse(std::string_view payload) {
  count_ = 0;
  ChunkSax sax(*this);
  try {
    return nlohmann::json::sax_parse(payload.begin(), payload.end(), &sax);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace dovrel::client
