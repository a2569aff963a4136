/*
 * Turns pastes into request text: PasteInto hands a paste to the input and words a refusal, and
 * WithPastedBlocks later adds the texts behind the chips to the prompt.
 */
#include "repl/pasted.hpp"

#include <fmt/format.h>

#include "prompt/attachment.hpp"
#include "repl/input_box.hpp"
#include "repl/strings.hpp"

namespace dovrel::repl {

widget::PasteRules DefaultPasteRules() {
  return {.chip_lines = 10, .chip_chars = 1000, .max_chip_bytes = prompt::kMaxAttachmentBytes};
}

std::string PasteRefusal(const widget::PasteOutcome& refused) {
  if (refused.bytes) {
    return fmt::format("paste refused: {} bytes, more than the {} a pasted text may have",
                       widget::Grouped(refused.size), widget::Grouped(refused.limit));
  }
  return fmt::format("paste refused: {} characters, more than the {} the input holds", widget::Grouped(refused.size),
                     widget::Grouped(refused.limit));
}

std::string PasteInto(widget::Input& input, std::string_view text) {
  // Without focus the paste is dropped and the result is empty, the same as for an accepted one.
  if (!input.Focused()) return {};
  const widget::PasteOutcome pasted = input.Paste(text);
  ResizeInput(input);  // a pasted block may bring several lines: the box grows with them
  return pasted.kind == widget::PasteOutcome::Kind::Refused ? PasteRefusal(pasted) : std::string();
}

std::string WithPastedBlocks(std::string prompt, const std::vector<widget::PastedText>& pasted) {
  for (const widget::PastedText& p : pasted) prompt += prompt::AttachmentBlock(p.Name(), p.text);
  return prompt;
}

std::string_view TrimRequest(std::string_view text) {
  const std::string_view trimmed = TrimSpace(text);
  if (trimmed.find('\n') == std::string_view::npos) return trimmed;
  const auto begin = static_cast<std::size_t>(trimmed.data() - text.data());
  // At begin 0, begin - 1 would wrap round and rfind would search the whole text, hence the guard.
  // For "\n  a\nb\n", begin is 3 and nl 0, so start is 1 and the result "  a\nb" keeps its
  // indentation.
  const std::size_t nl = begin == 0 ? std::string_view::npos : text.rfind('\n', begin - 1);
  const std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
  return text.substr(start, begin - start + trimmed.size());
}

}  // namespace dovrel::repl
