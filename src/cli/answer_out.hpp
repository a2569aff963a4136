// The one-shot's answer on its way to standard output.
#pragma once

#include <cstdio>
#include <string_view>

namespace dovrel::cli {

/// Where the answer text goes. Into a pipe or a file the bytes go out
/// exactly as received. Into a terminal the service's text could carry
/// escape sequences that retitle, recolour or rewrite the user's screen, so
/// there control characters and escape sequences are neutralised (line
/// breaks and tabs kept). Every piece is flushed at once.
class AnswerOut {
 public:
  AnswerOut(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  void Write(std::string_view piece);
  /// Writes what is held back and the one closing line break.
  void End();

 private:
  void put(std::string_view bytes);

  std::FILE* out_;
  bool terminal_;
  // A carriage return at the end of a piece may be the first half of a
  // CRLF split across pieces; it waits for the next piece to decide.
  bool held_cr_ = false;
};

}  // namespace dovrel::cli
