// A text file as lines that remember their own line endings, so a change
// touches only the lines it names: a CRLF file stays CRLF, a file without a
// final line break keeps it that way unless the change says otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dovrel::changes {

struct Line {
  std::string text;  // without its line ending
  std::string eol;   // "\n", "\r\n", or "" for a last line without a line break
  bool operator==(const Line&) const = default;
};

/// `content` cut after every "\n"; "\r\n" stays one ending. An empty text
/// has no lines.
std::vector<Line> SplitLines(std::string_view content);

/// The lines written back, each with its own ending.
std::string JoinLines(const std::vector<Line>& lines);

/// The ending new lines get in this file: "\r\n" when its first line ends
/// so, "\n" otherwise.
std::string_view LineEnding(const std::vector<Line>& lines);

}  // namespace dovrel::changes
