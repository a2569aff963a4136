// The built-in demo model: instead of thinking, it describes in Markdown what
// it received (model, messages, attached "--- file: " blocks) and ends with a
// code block, so a client's whole path (request, stream, rendering) can be
// seen working without a real model behind the service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::devserver {

struct ChatMessage {
  std::string role;
  std::string content;
};

/// One attachment block found in a message: "--- file: PATH ---" and its fence.
struct Attachment {
  std::string path;
  std::string language;  // the fence's info word (the file's extension)
  std::string content;
  int lines = 0;
};

struct DemoAnswer {
  std::vector<std::string> reasoning;  // pieces of reasoning text (reasoning models only)
  std::vector<std::string> content;    // pieces of answer text
  int64_t prompt_tokens = 0;
  int64_t completion_tokens = 0;
};

/// The attachment blocks of `text`, in order.
std::vector<Attachment> FindAttachments(std::string_view text);

/// Splits text into word-sized pieces (a word with the white space after it);
/// joined together they give the text back unchanged.
std::vector<std::string> SplitPieces(std::string_view text);

/// Splits text into pieces of `bytes` bytes (the last may be shorter),
/// never inside a UTF-8 sequence.
std::vector<std::string> SplitBytes(std::string_view text, int bytes);

/// Cycles through `pieces` until exactly `count` pieces are produced.
std::vector<std::string> Stretch(const std::vector<std::string>& pieces, int count);

/// A rough token count: one token per four bytes, at least one.
int64_t EstimateTokens(std::string_view text);

/// The demo model's answer to `messages`. `pieces` > 0 stretches the answer
/// to exactly that many content pieces; a non-empty `fixed` is the answer's
/// text instead of the description of the request; `piece_bytes` > 0 cuts
/// the text into pieces of that many bytes instead of word by word.
DemoAnswer Answer(std::string_view model, bool reasoning, const std::vector<ChatMessage>& messages, int pieces,
                  std::string_view fixed = {}, int piece_bytes = 0);

}  // namespace dovrel::devserver
