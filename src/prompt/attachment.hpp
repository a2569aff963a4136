// What a request carries besides the user's words: files and piped input,
// each as one block appended to the user message. The chat screen's "@path"
// words, the one-shot's "--attach" and its piped standard input all go
// through here, so the assistant sees one shape whatever the source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace dovrel::prompt {

/// An attached file or piped input may have at most this many bytes.
inline constexpr std::uintmax_t kMaxAttachmentBytes = 204800;

/// Why a file was not attached; carried by the error `ReadAttachment`
/// returns (`err.As<Refusal>()`), whose message says it in words.
enum class Refusal {
  Missing,     // "no such file"
  Unreadable,  // "cannot be read"
  NotRegular,  // "is a folder", "not a regular file" (pipe, device, socket)
  TooLarge,    // "larger than 200 KB"
  NotText,     // "binary, not UTF-8 text"
};

/// The block appended to a request for `name` (a path as the user wrote it,
/// or "stdin") with `content`: a "--- file: name ---" header, then the
/// content in a fence tagged with the name's extension. The fence is one
/// backtick longer than the longest backtick run inside (at least three),
/// so nothing in the content can close it early.
std::string AttachmentBlock(std::string_view name, std::string_view content);

/// One block of a request, read back: its name and content.
struct Attached {
  std::string name;
  std::string content;
};

/// The words of a request as the user wrote them: the content of its
/// message before the first attachment block.
std::string_view RequestWords(std::string_view content);

/// The blocks `AttachmentBlock` made that `text` starts with, in order, up to
/// the first part that is not one (the request's own words, read back
/// later, stand before them).
std::vector<Attached> ReadAttachmentBlocks(std::string_view text);

/// True when `content` is UTF-8 text: valid UTF-8 with no NUL byte.
bool IsText(std::string_view content);

/// The error for `content` that may not be sent as an attachment (too large,
/// not text), or nothing when it may.
Result<> CheckAttachable(std::string_view content);

/// The content of the regular file `file` when it may be attached. Refuses
/// without opening anything that is not a regular file (so a FIFO can never
/// block the caller), anything over kMaxAttachmentBytes and anything that
/// is not UTF-8 text; the error carries the `Refusal`.
Result<std::string> ReadAttachment(const std::filesystem::path& file);

}  // namespace dovrel::prompt
