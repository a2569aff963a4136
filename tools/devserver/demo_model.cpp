/*
 * Produces a canned answer that describes the request it was given. Answer takes the last user
 * message, separates the user's own words from the attached file blocks, and writes both up as
 * Markdown, unless a fixed text replaces the description. The text is then cut into pieces for
 * streaming, and token counts are estimated from byte lengths. Nothing is kept between calls, so
 * equal input gives an equal answer. The block markers are used both to cut off the user's words
 * and to find the files, so a change to them affects both.
 */
#include "demo_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace dovrel::devserver {

namespace {

constexpr std::string_view kBlockStart = "--- file: ";
constexpr std::string_view kBlockEnd = " ---\n";

// The user's own words: the text before the first attachment block.
std::string_view OwnText(std::string_view text) {
  // The marker counts only after an empty line, so a block at the very start of a message is not
  // cut off here. The result is a view into `text` and must not outlive it.
  const auto block = text.find(std::string("\n\n") + std::string(kBlockStart));
  return block == std::string_view::npos ? text : text.substr(0, block);
}

// Quotes at most four lines of at most 160 bytes each, marking what was left out with an ellipsis.
std::string Quote(std::string_view text) {
  std::string out;
  int lines = 0;
  size_t start = 0;
  // The comparison is <= so that a text ending in a line break still yields its last, empty line.
  // After the final line `start` is size + 1, which ends the loop.
  while (start <= text.size() && lines < 4) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, std::min<size_t>(end - start, 160)));
    if (end - start > 160) line += "…";
    out += "> " + line + "\n";
    ++lines;
    start = end + 1;
  }
  // True only when the line limit stopped the loop with text left over: five lines give four
  // quoted ones and this marker.
  if (start < text.size()) out += "> …\n";
  return out;
}

std::string RoleSummary(const std::vector<ChatMessage>& messages) {
  std::map<std::string, int> counts;
  for (const auto& m : messages) ++counts[m.role];
  std::string out;
  // A fixed order, where the map would sort by name. Messages with any other role are left out, so
  // these numbers can add up to less than the message total.
  for (const auto& role : {"system", "user", "assistant"}) {
    if (counts[role] == 0) continue;
    if (!out.empty()) out += ", ";
    out += fmt::format("{} {}", counts[role], role);
  }
  return out;
}

// Markdown table cells: a pipe would end the cell early.
std::string Cell(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

std::string AttachmentTable(const std::vector<Attachment>& files) {
  std::string out = fmt::format("Attached file{} ({}):\n\n| file | lines | language |\n| --- | ---: | --- |\n",
                                files.size() == 1 ? "" : "s", files.size());
  for (const auto& f : files) {
    out += fmt::format("| `{}` | {} | {} |\n", Cell(f.path), f.lines, f.language.empty() ? "text" : Cell(f.language));
  }
  return out;
}

// The first lines of an attached file, fenced in its own language so the
// client's highlighting shows.
std::string Excerpt(const Attachment& file) {
  constexpr int kLines = 8;
  size_t end = 0;
  int lines = 0;
  // `end` is always just past a line break or at the end of the content, so the excerpt holds
  // whole lines only.
  while (end < file.content.size() && lines < kLines) {
    const auto next = file.content.find('\n', end);
    end = next == std::string::npos ? file.content.size() : next + 1;
    ++lines;
  }
  std::string head = file.content.substr(0, end);
  // The closing fence has to start on a line of its own. An empty excerpt needs no break, since
  // the opening fence line already ends in one.
  if (!head.empty() && head.back() != '\n') head += '\n';
  // A fence longer than any backtick run inside, so the file cannot close it.
  size_t longest = 0;
  for (size_t run = 0; const char c : head) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // Runs of up to two backticks give the usual fence of three; a run of four gives five.
  const std::string fence(std::max<size_t>(3, longest + 1), '`');
  return fmt::format("The start of `{}`:\n\n{}{}\n{}{}\n\n", file.path, fence, file.language, head, fence);
}

// Searches from the end for the newest user message. The pointer leads into `messages`; null means
// that there is none.
const ChatMessage* LastUser(const std::vector<ChatMessage>& messages) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->role == "user") return &*it;
  }
  return nullptr;
}

std::string AnswerText(std::string_view model, const std::vector<ChatMessage>& messages,
                       const std::vector<Attachment>& files, std::string_view request) {
  std::string out = fmt::format(
      "Hello from the **Dovrel demo model**, answering as `{}`.\n\n"
      "I received **{} message{}** ({}), about {} tokens.\n\n",
      model, messages.size(), messages.size() == 1 ? "" : "s", RoleSummary(messages), [&] {
        int64_t total = 0;
        for (const auto& m : messages) total += EstimateTokens(m.content);
        return total;
      }());
  if (!request.empty()) out += "Your request:\n\n" + Quote(request) + "\n";
  if (files.empty()) {
    out += "No files were attached. Write `@path` in a request to attach one.\n\n";
  } else {
    out += AttachmentTable(files) + "\n" + Excerpt(files.front());
  }
  std::string list;
  for (const auto& f : files) list += (list.empty() ? "\"" : ", \"") + f.path + "\"";
  // Doubled braces are how fmt writes a literal brace. "messages" in this JSON is the number of
  // messages, not their text.
  out += fmt::format(
      "What I received, as data:\n\n```json\n{{\n  \"model\": \"{}\",\n  \"messages\": {},\n"
      "  \"attachments\": [{}]\n}}\n```\n\n"
      "This is a canned answer from the reference service; start it with `--upstream URL` "
      "(or run `make demo UPSTREAM=URL`, the key in `DOVREL_UPSTREAM_KEY`) to talk to a real model.",
      model, messages.size(), list);
  return out;
}

std::string ReasoningText(const std::vector<ChatMessage>& messages, const std::vector<Attachment>& files,
                          std::string_view request) {
  // At most 60 bytes, with line breaks turned into spaces so that the quoted start stays within
  // its sentence.
  std::string first(request.substr(0, std::min<size_t>(request.size(), 60)));
  std::replace(first.begin(), first.end(), '\n', ' ');
  return fmt::format(
      "The conversation has {} messages. The latest request starts with \"{}\". "
      "{} attachment block{} arrived with it. I will describe what I received and show it "
      "as a small JSON block.",
      messages.size(), first, files.size(), files.size() == 1 ? "" : "s");
}

}  // namespace

std::vector<Attachment> FindAttachments(std::string_view text) {
  std::vector<Attachment> out;
  size_t at = 0;
  // A marker counts only at the start of a line and with a header end after it. Otherwise the
  // search steps past the marker, which also keeps it from finding the same one again.
  while ((at = text.find(kBlockStart, at)) != std::string_view::npos) {
    const bool line_start = at == 0 || text[at - 1] == '\n';
    const auto path_end = text.find(kBlockEnd, at);
    if (!line_start || path_end == std::string_view::npos) {
      at += kBlockStart.size();
      continue;
    }
    Attachment a;
    a.path = std::string(text.substr(at + kBlockStart.size(), path_end - at - kBlockStart.size()));
    // The fence line carries the language; the content runs to the closing
    // fence, which is as long as the opening one (longer than three when the
    // content holds a backtick run).
    const auto fence = path_end + kBlockEnd.size();
    const auto body = text.find('\n', fence);
    // Counts the backticks that open the fence. For a fence line of four backticks and "cpp" this
    // is 4, and the language is the rest of the line, "cpp".
    const size_t ticks =
        body == std::string_view::npos ? 0 : std::min(text.find_first_not_of('`', fence), body) - fence;
    if (body != std::string_view::npos && ticks >= 3) {
      a.language = std::string(text.substr(fence + ticks, body - fence - ticks));
    }
    const std::string closing = "\n" + std::string(std::max<size_t>(ticks, 3), '`');
    // The search starts at the line break that ends the fence line, so the closing fence of an
    // empty file is found too, with close equal to body.
    const auto close = body == std::string_view::npos ? body : text.find(closing, body);
    // An empty file or a block without a closing fence keeps empty content and 0 lines, but is
    // still listed.
    if (close != std::string_view::npos && close > body) {
      a.content = std::string(text.substr(body + 1, close - body - 1));
      const auto breaks = std::count(a.content.begin(), a.content.end(), '\n');
      // The break before the closing fence is not part of the content, so "a\nb" has one break and
      // counts as two lines. Content that itself ends in a break needs no extra one.
      a.lines = static_cast<int>(breaks) + (a.content.ends_with('\n') ? 0 : 1);
    }
    out.push_back(a);
    at = path_end + kBlockEnd.size();
  }
  return out;
}

std::vector<std::string> SplitPieces(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  // Each round takes a word and the white space after it, so at least one byte is used and the
  // loop ends. "a  b\nc" becomes "a  ", "b\n" and "c"; leading white space forms a piece of its
  // own.
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\n')) ++j;
    out.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

std::vector<std::string> SplitBytes(std::string_view text, int bytes) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    // A size below 1 is treated as 1. If the cut falls on a UTF-8 continuation byte, it moves
    // back: "aé" is three bytes, and with a size of 2 it becomes "a" and "é". The cut never moves
    // back to `i`, so every round advances.
    size_t j = std::min(text.size(), i + static_cast<size_t>(std::max(bytes, 1)));
    while (j < text.size() && j > i + 1 && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) --j;
    out.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

std::vector<std::string> Stretch(const std::vector<std::string>& pieces, int count) {
  std::vector<std::string> out;
  // Without this check the modulo below would divide by zero.
  if (pieces.empty()) return out;
  out.reserve(static_cast<size_t>(count));
  // Three pieces stretched to seven use indexes 0, 1, 2, 0, 1, 2, 0. A count below the number of
  // pieces shortens the answer instead.
  for (int i = 0; i < count; ++i) out.push_back(pieces[static_cast<size_t>(i) % pieces.size()]);
  return out;
}

int64_t EstimateTokens(std::string_view text) {
  // Adding 3 rounds the division up: 5 bytes give 2 tokens, and an empty text still gives 1.
  return std::max<int64_t>(1, static_cast<int64_t>(text.size() + 3) / 4);
}

DemoAnswer Answer(std::string_view model, bool reasoning, const std::vector<ChatMessage>& messages, int pieces,
                  std::string_view fixed, int piece_bytes) {
  const ChatMessage* user = LastUser(messages);
  const std::string_view request = user != nullptr ? OwnText(user->content) : "";
  const auto files = user != nullptr ? FindAttachments(user->content) : std::vector<Attachment>{};

  DemoAnswer a;
  const std::string text = fixed.empty() ? AnswerText(model, messages, files, request) : std::string(fixed);
  a.content = piece_bytes > 0 ? SplitBytes(text, piece_bytes) : SplitPieces(text);
  // Stretching comes after cutting, so the requested count is the number of content pieces
  // streamed, whatever the text's length.
  if (pieces > 0) a.content = Stretch(a.content, pieces);
  // The reasoning is split by words in every case; the fixed text, the piece count and the piece
  // size shape only the content.
  if (reasoning) a.reasoning = SplitPieces(ReasoningText(messages, files, request));
  for (const auto& m : messages) a.prompt_tokens += EstimateTokens(m.content);
  // Counted from the finished pieces, so stretched content and reasoning are both included. The
  // bytes are summed first and rounded once: rounding every piece would inflate the count.
  int64_t written = 0;
  for (const auto& p : a.content) written += static_cast<int64_t>(p.size());
  for (const auto& p : a.reasoning) written += static_cast<int64_t>(p.size());
  a.completion_tokens = std::max<int64_t>(1, (written + 3) / 4);
  return a;
}

}  // namespace dovrel::devserver
