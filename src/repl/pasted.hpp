// The chat screen's side of pastes: what a refused paste says, how the
// texts behind the input's chips travel with a request, and how much of a
// submitted input's edges is trimmed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "widget/input.hpp"

namespace dovrel::repl {

/// Which pastes the chat screen's input collapses by default: more than 10
/// lines or 1,000 characters; a chip stands for at most an attachment's bytes.
widget::PasteRules DefaultPasteRules();

/// The notice for a refused paste: its size and the limit it broke.
std::string PasteRefusal(const widget::PasteOutcome& refused);

/// A paste into `input` while it has the focus, the box growing with its
/// lines; the refusal to tell when it was refused ("" otherwise).
std::string PasteInto(widget::Input& input, std::string_view text);

/// `prompt` followed by one attachment block per pasted text, in order.
std::string WithPastedBlocks(std::string prompt, const std::vector<widget::PastedText>& pasted);

/// A submitted input without white space at its end, nor at its start
/// when it is one line; a text of several lines keeps the indentation of
/// its first line (a pasted block keeps its shape), losing only blank lines.
std::string_view TrimRequest(std::string_view text);

}  // namespace dovrel::repl
