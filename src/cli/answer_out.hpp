// The one-shot's answer on its way to standard output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dovrel::cli {

/// Where a one-shot answer goes as it streams: the raw text (`AnswerOut`) or
/// its rendering (`RenderedAnswer`).
class AnswerSink {
 public:
  virtual ~AnswerSink() = default;
  virtual void Write(std::string_view piece) = 0;
  /// The pieces that arrived together are all written: pass them on.
  virtual void Flush() = 0;
  /// The answer ended (or was cut short); the output ends with a line break.
  virtual void End() = 0;
};

/// Where the answer text goes. Into a pipe or a file the bytes go out
/// exactly as received, gathered until `Flush`: one write per block that
/// arrived from the network instead of one per piece, which for a long
/// answer was most of the system time. Into a terminal every piece is
/// written at once, and since the service's text could carry escape
/// sequences that retitle, recolour or rewrite the user's screen, control
/// characters and escape sequences are neutralised there (line breaks and
/// tabs kept).
class AnswerOut final : public AnswerSink {
 public:
  AnswerOut(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  void Write(std::string_view piece) override;
  /// Passes on what was written so far (into a terminal it already is).
  void Flush() override;
  /// Writes what is held back and the one closing line break.
  void End() override;

 private:
  void Put(std::string_view bytes);

  std::FILE* out_;
  bool terminal_;
  std::string text_;  // the terminal's piece being neutralised, reused
  // A carriage return at the end of a piece may be the first half of a
  // CRLF split across pieces; it waits for the next piece to decide.
  bool held_cr_ = false;
};

}  // namespace dovrel::cli
