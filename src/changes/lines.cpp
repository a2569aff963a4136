/*
 * Cuts a text into lines that carry their own endings and joins them again, so that splitting and
 * joining an unchanged text gives back the same bytes.
 */
#include "changes/lines.hpp"

namespace dovrel::changes {

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t end = content.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back({std::string(content.substr(start)), ""});
      break;
    }
    // The `end > start` test keeps the look back inside this line; for a text that begins with
    // "\n" it would otherwise read before the start.
    const bool crlf = end > start && content[end - 1] == '\r';
    lines.push_back({std::string(content.substr(start, end - start - (crlf ? 1 : 0))), crlf ? "\r\n" : "\n"});
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) out += line.text + line.eol;
  return out;
}

std::string_view LineEnding(const std::vector<Line>& lines) {
  return !lines.empty() && lines.front().eol == "\r\n" ? "\r\n" : "\n";
}

}  // namespace dovrel::changes
