// What a streamed answer holds back of its last, unfinished line: an inline
// span opened there and not closed yet would show its raw marks ("`ctx",
// "[this is", "*wor") until the closing mark arrives, so it waits for that
// mark or for the line's end.
#pragma once

#include <cstddef>
#include <string_view>

namespace dovrel::markdown {

/// Where the first span still open on the last line of `text` begins, or
/// `text.size()` when there is none: the line is complete (ends with a line
/// break), lies in a fenced or indented code block, or opens nothing that
/// it does not close. Spans are code (a backtick run without an equal run
/// after it), emphasis (a run of "*" or "_" that opens and is not closed by
/// a run of the same mark) and link text ("[" without its "]", or "[…](" without
/// its ")").
std::size_t UnclosedSpanStart(std::string_view text);

}  // namespace dovrel::markdown
