/*
 * Turns files and piped input into fenced text blocks for a request, and parses such blocks back.
 * On the way in, ReadAttachment vets a file by type, size and content before AttachmentBlock wraps
 * what it returned. On the way back, RequestWords cuts a message at the first block header and
 * ReadAttachmentBlocks parses from a header onwards. Writer and readers share kBlockHead, so the
 * layout must change in all of them together.
 */
#include "prompt/attachment.hpp"

#include <algorithm>
#include <system_error>

#include "platform/files.hpp"
#include "style/utf8.hpp"

namespace dovrel::prompt {
namespace fs = std::filesystem;
namespace {

/// What every block starts with: a blank line, then its header.
constexpr std::string_view kBlockHead = "\n\n--- file: ";

/// The extension of the last element of `path` ("" when it has none).
std::string_view Extension(std::string_view path) {
  // The directory part is cut off first, so the dot in "a.b/Makefile" does not count and the
  // result is empty. ".gitignore" gives "gitignore".
  const auto slash = path.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : base.substr(dot + 1);
}

size_t LongestBacktickRun(std::string_view text) {
  size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

Error Refused(Refusal why, std::string message) { return Error::WithPayload(std::move(message), why); }

std::string PathText(const fs::path& path) {
  // u8string yields UTF-8 on every platform, where string() on Windows would use the native narrow
  // encoding.
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

std::string AttachmentBlock(std::string_view name, std::string_view content) {
  // Content whose longest run is three backticks gets a fence of four; content with none gets
  // three.
  const std::string fence(std::max<size_t>(3, LongestBacktickRun(content) + 1), '`');
  std::string block(kBlockHead);
  block += name;
  block += " ---\n";
  block += fence;
  block += Extension(name);
  block += "\n";
  block += content;
  // This line feed is added even when the content ends in one; the reader takes exactly one off
  // again, so "a\n" comes back as "a\n".
  block += "\n";
  block += fence;
  return block;
}

// Without a header, find returns npos and the whole content is returned. The result is a view into
// the caller's text and must not outlive it.
std::string_view RequestWords(std::string_view content) { return content.substr(0, content.find(kBlockHead)); }

std::vector<Attached> ReadAttachmentBlocks(std::string_view text) {
  constexpr std::string_view kNameEnd = " ---\n";
  std::vector<Attached> out;
  while (text.starts_with(kBlockHead)) {
    text.remove_prefix(kBlockHead.size());
    const auto name_end = text.find(kNameEnd);
    if (name_end == std::string_view::npos) break;
    const std::string_view name = text.substr(0, name_end);
    text.remove_prefix(name_end + kNameEnd.size());
    // The min covers text made of backticks alone, where the search returns npos.
    const size_t ticks = std::min(text.find_first_not_of('`'), text.size());
    const size_t tag_end = text.find('\n');
    // A malformed block ends the loop, but the blocks already collected are still returned.
    if (ticks < 3 || tag_end == std::string_view::npos) break;
    // No run of backticks inside is as long as the fence, so the first one
    // that is closes the block.
    const std::string close = "\n" + std::string(ticks, '`');
    const std::string_view body = text.substr(tag_end + 1);
    const size_t end = body.find(close);
    if (end == std::string_view::npos) break;
    out.push_back({std::string(name), std::string(body.substr(0, end))});
    text = body.substr(end + close.size());
  }
  return out;
}

bool IsText(std::string_view content) {
  for (size_t at = 0; at < content.size();) {
    utf8proc_int32_t cp = 0;
    const size_t n = style::DecodeUtf8(content, at, &cp);
    // A zero length from the decoder marks invalid UTF-8 and would also stop the loop from
    // advancing.
    if (n == 0 || cp == 0) return false;
    at += n;
  }
  return true;
}

Result<> CheckAttachable(std::string_view content) {
  if (content.size() > kMaxAttachmentBytes) return Fail(Refused(Refusal::TooLarge, "larger than 200 KB"));
  if (!IsText(content)) return Fail(Refused(Refusal::NotText, "binary, not UTF-8 text"));
  return {};
}

Result<std::string> ReadAttachment(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  // Tested before ec, since status may set ec for a missing file too, which would then be reported
  // as unreadable.
  if (st.type() == fs::file_type::not_found) return Fail(Refused(Refusal::Missing, "no such file"));
  if (ec) return Fail(Refused(Refusal::Unreadable, "cannot be read"));
  // Only regular files are opened: a pipe or a device might never end, or
  // never answer, and opening a FIFO alone can block.
  if (fs::is_directory(st)) return Fail(Refused(Refusal::NotRegular, "is a folder"));
  if (!fs::is_regular_file(st)) return Fail(Refused(Refusal::NotRegular, "not a regular file"));
  // Checking the size here spares reading a huge file. If the size cannot be had, or the file
  // grows before it is read, CheckAttachable below still applies the limit to the bytes actually
  // read.
  const auto size = fs::file_size(file, ec);
  if (!ec && size > kMaxAttachmentBytes) return Fail(Refused(Refusal::TooLarge, "larger than 200 KB"));
  auto content = platform::ReadFile(PathText(file));
  if (!content) return Fail(Refused(Refusal::Unreadable, "cannot be read"));
  if (auto ok = CheckAttachable(*content); !ok) return Fail(ok.error());
  return std::move(*content);
}

}  // namespace dovrel::prompt
