#include "changes/diff.hpp"

#include <fmt/format.h>

#include <charconv>
#include <optional>

namespace dovrel::changes {
namespace {

std::vector<std::string_view> SplitText(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

/// The path of a "--- " or "+++ " header: a tab-separated time stamp and
/// quotes dropped; "" for /dev/null.
std::string HeaderPath(std::string_view rest) {
  if (const size_t tab = rest.find('\t'); tab != std::string_view::npos) rest = rest.substr(0, tab);
  while (rest.ends_with(' ')) rest.remove_suffix(1);
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  if (rest == "/dev/null") return {};
  return std::string(rest);
}

/// git writes "a/" and "b/" before its paths; a pair where every side that
/// names a file carries its letter is read as such.
void StripGitPrefixes(FileDiff& file) {
  const bool old_ok = file.old_path.empty() || file.old_path.starts_with("a/");
  const bool new_ok = file.new_path.empty() || file.new_path.starts_with("b/");
  if (!old_ok || !new_ok) return;
  if (!file.old_path.empty()) file.old_path.erase(0, 2);
  if (!file.new_path.empty()) file.new_path.erase(0, 2);
}

struct Range {
  int start = 0;
  std::optional<int> count;  // absent when the header gives no numbers
};

bool ParseNumber(std::string_view text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size() && out >= 0;
}

/// "-12,3" or "+4" of a hunk header.
std::optional<Range> ParseRange(std::string_view text) {
  Range range;
  const size_t comma = text.find(',');
  int count = 1;
  if (!ParseNumber(text.substr(0, comma), range.start)) return std::nullopt;
  if (comma != std::string_view::npos && !ParseNumber(text.substr(comma + 1), count)) return std::nullopt;
  range.count = count;
  return range;
}

struct HunkHeader {
  Range old_range;
  Range new_range;
};

/// "@@ -a,b +c,d @@ text": the numbers, or none for a bare "@@".
HunkHeader ParseHunkHeader(std::string_view line) {
  HunkHeader header;
  std::string_view rest = line.substr(2);
  const size_t minus = rest.find(" -");
  const size_t plus = rest.find(" +");
  if (minus == std::string_view::npos || plus == std::string_view::npos || plus < minus) return header;
  const std::string_view old_text = rest.substr(minus + 2, plus - minus - 2);
  std::string_view new_text = rest.substr(plus + 2);
  new_text = new_text.substr(0, new_text.find(' '));
  auto old_range = ParseRange(old_text);
  auto new_range = ParseRange(new_text);
  if (old_range && new_range) {
    header.old_range = *old_range;
    header.new_range = *new_range;
  }
  return header;
}

bool IsBodyLine(std::string_view line) {
  return line.empty() || line[0] == ' ' || line[0] == '-' || line[0] == '+' || line[0] == '\\';
}

bool IsFileHeader(const std::vector<std::string_view>& lines, size_t i) {
  return i + 1 < lines.size() && lines[i].starts_with("--- ") && lines[i + 1].starts_with("+++ ");
}

bool EndsHunk(const std::vector<std::string_view>& lines, size_t i) {
  return lines[i].starts_with("@@") || lines[i].starts_with("diff ") || IsFileHeader(lines, i) || !IsBodyLine(lines[i]);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : lines_(SplitText(text)) {}

  Result<std::vector<FileDiff>> Files() {
    std::vector<FileDiff> files;
    while (i_ < lines_.size()) {
      if (!IsFileHeader(lines_, i_)) {
        ++i_;  // "diff --git", "index …", "new file mode …" and prose between files
        continue;
      }
      FileDiff file;
      file.old_path = HeaderPath(lines_[i_].substr(4));
      file.new_path = HeaderPath(lines_[i_ + 1].substr(4));
      StripGitPrefixes(file);
      i_ += 2;
      while (i_ < lines_.size() && lines_[i_].starts_with("@@")) {
        auto hunk = ReadHunk(file, file.hunks.size() + 1);
        if (!hunk) return Fail(hunk.error());
        file.hunks.push_back(std::move(*hunk));
      }
      if (file.hunks.empty()) return Fail(fmt::format("{}: no hunk", file.Path()));
      files.push_back(std::move(file));
    }
    if (files.empty()) return Fail("no file header");
    return files;
  }

 private:
  Result<Hunk> ReadHunk(const FileDiff& file, size_t number) {
    const HunkHeader header = ParseHunkHeader(lines_[i_++]);
    Hunk hunk;
    hunk.old_start = header.old_range.start;
    const bool counted = header.old_range.count.has_value();
    int old_left = header.old_range.count.value_or(0);
    int new_left = header.new_range.count.value_or(0);
    while (i_ < lines_.size()) {
      const std::string_view line = lines_[i_];
      if (line.starts_with("\\")) {
        MarkNoNewline(hunk);
        ++i_;
        continue;
      }
      if (counted ? old_left == 0 && new_left == 0 : EndsHunk(lines_, i_)) break;
      if (counted && !IsBodyLine(line)) break;
      // An empty line is a context line whose space the answer's Markdown lost.
      const char kind = line.empty() ? ' ' : line[0];
      const std::string_view text = line.empty() ? line : line.substr(1);
      if (counted) {
        if ((kind != '+' && old_left == 0) || (kind != '-' && new_left == 0)) break;
        if (kind != '+') --old_left;
        if (kind != '-') --new_left;
      }
      hunk.lines.push_back({kind, std::string(text)});
      ++i_;
    }
    if (counted && (old_left > 0 || new_left > 0)) {
      return Fail(fmt::format("{}: hunk {} is cut short", file.Path(), number));
    }
    if (counted && i_ < lines_.size() && !EndsHunk(lines_, i_) && !lines_[i_].empty()) {
      return Fail(fmt::format("{}: hunk {} has more lines than its header counts", file.Path(), number));
    }
    if (!counted) DropTrailingBlankContext(hunk);
    return hunk;
  }

  /// The marker belongs to the line before it: a removed line ends only
  /// the old side, an added one only the new side, context both.
  static void MarkNoNewline(Hunk& hunk) {
    if (hunk.lines.empty()) return;
    const char kind = hunk.lines.back().kind;
    if (kind != '+') hunk.old_no_newline = true;
    if (kind != '-') hunk.new_no_newline = true;
  }

  /// Without counts a blank line after the last change is read as the gap
  /// before the next file, not as context.
  static void DropTrailingBlankContext(Hunk& hunk) {
    while (!hunk.lines.empty() && hunk.lines.back().kind == ' ' && hunk.lines.back().text.empty() &&
           !hunk.old_no_newline) {
      hunk.lines.pop_back();
    }
  }

  std::vector<std::string_view> lines_;
  size_t i_ = 0;
};

}  // namespace

bool LooksLikeDiff(std::string_view text) {
  const std::vector<std::string_view> lines = SplitText(text);
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (IsFileHeader(lines, i) && lines[i + 2].starts_with("@@")) return true;
  }
  return false;
}

Result<std::vector<FileDiff>> ParseDiff(std::string_view text) { return Parser(text).Files(); }

}  // namespace dovrel::changes
