/*
 * Sends answer text to a C stream, unchanged or, for a terminal, sanitised piece by piece with a
 * trailing carriage return carried over to the next call.
 */
#include "cli/answer_out.hpp"

#include <string>

#include "style/style.hpp"

namespace dovrel::cli {

void AnswerOut::Put(std::string_view bytes) {
  if (bytes.empty()) return;
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
}

void AnswerOut::Write(std::string_view piece) {
  if (!terminal_) {
    Put(piece);
    return;
  }
  text_.clear();
  if (held_cr_) text_ += '\r';
  text_ += piece;
  held_cr_ = !text_.empty() && text_.back() == '\r';
  if (held_cr_) text_.pop_back();
  Put(style::Sanitize(text_, true));
  std::fflush(out_);
}

void AnswerOut::Flush() { std::fflush(out_); }

void AnswerOut::End() {
  // No further piece will pair with this carriage return, so it is sanitised alone.
  if (held_cr_) Put(style::Sanitize("\r", true));
  held_cr_ = false;
  Put("\n");
  std::fflush(out_);
}

}  // namespace dovrel::cli
