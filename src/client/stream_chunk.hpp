// Reads one ordinary data line of the chat stream,
//   {"choices":[{"delta":{"content":"..","reasoning_content":"..","reasoning":".."}}]}
// without building a JSON document: one checking pass picks out the three
// texts of each choice and skips everything else. The choice records and
// scratch buffers are reused from line to line, so a long answer does not
// allocate per piece. The rules are
// those of a strict record decoder: unknown members are ignored, null counts
// as absent, and a known member of the wrong type makes the whole line invalid.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::client {

class ChunkParser {
 public:
  struct Choice {
    std::string content;
    std::string reasoning_content;
    std::string reasoning;
  };

  /// Reads `payload`; false when it is not valid JSON of the chunk's shape.
  bool Parse(std::string_view payload);
  /// The choices of the last successful Parse, in array order.
  std::span<const Choice> Choices() const { return {choices_.data(), count_}; }

 private:
  friend class ChunkScanner;
  Choice& AddChoice();

  std::vector<Choice> choices_;
  size_t count_ = 0;
  std::string key_;      // a member name that needed unescaping
  std::string skipped_;  // an unescaped string nobody reads
  std::string nesting_;  // closing brackets of the value being skipped
};

}  // namespace dovrel::client
