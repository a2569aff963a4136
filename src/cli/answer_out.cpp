#include "cli/answer_out.hpp"

#include <string>

#include "style/style.hpp"

namespace dovrel::cli {

void AnswerOut::put(std::string_view bytes) {
  if (bytes.empty()) return;
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
}

void AnswerOut::Write(std::string_view piece) {
  if (!terminal_) {
    put(piece);
    std::fflush(out_);
    return;
  }
  std::string text;
  if (held_cr_) text += '\r';
  text += piece;
  held_cr_ = !text.empty() && text.back() == '\r';
  if (held_cr_) text.pop_back();
  put(style::Sanitize(text, true));
  std::fflush(out_);
}

void AnswerOut::End() {
  if (held_cr_) put(style::Sanitize("\r", true));
  held_cr_ = false;
  put("\n");
  std::fflush(out_);
}

}  // namespace dovrel::cli
