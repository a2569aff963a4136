/*
 * Keeps a text cache of conversation summaries so that a listing need not decode unchanged files.
 * Refresh drives it: it stats the folder, decodes the old index, and returns that at once if the
 * recorded folder time still matches. Otherwise ScanFolder collects ids and stamps, entries with
 * an equal stamp are carried over, and ReadSummary decodes the rest. The result is sorted, and
 * written back through EncodeIndex if it differs from the old one. EncodeIndex and DecodeLines
 * must agree on field order and escaping.
 */
#include "history/index.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <unordered_map>

#include "history/codec.hpp"
#include "platform/files.hpp"

namespace dovrel::history {

namespace {

// The format number is part of the compared text, so raising it makes older indexes undecodable,
// and Refresh then rebuilds them.
constexpr std::string_view kHeader = "dovrel sessions index 1";
// Can't be confused with an entry, whose first field must pass IsPlainID.
constexpr std::string_view kLargeMark = "large\t";  // a line naming a file too large to read
constexpr unsigned kIndexMode = 0600;
// A folder changed this recently may change again within the same tick of
// the file system's clock without its stamp showing it: not trusted yet.
constexpr std::int64_t kSettledNs = 1'000'000'000;

// Raw tabs separate fields and raw newlines end entries, so neither may survive inside a title,
// model or file name.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

// Reverses AppendEscaped. An unknown escape yields its second character, which is also how a
// doubled backslash becomes one; a lone backslash at the very end is kept.
std::string Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// The tab-separated fields of `line`; fewer than asked for is a damaged line.
bool SplitFields(std::string_view line, std::string_view* fields, std::size_t count) {
  for (std::size_t f = 0; f < count; ++f) {
    // The last field takes the whole remainder, further tabs included, so a missing separator is
    // an error only before it.
    const std::size_t tab = f + 1 == count ? std::string_view::npos : line.find('\t');
    if (f + 1 < count && tab == std::string_view::npos) return false;
    fields[f] = line.substr(0, tab);
    line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
  }
  return true;
}

// Succeeds only if the entire field is one number in T's range: "12" passes, while "12x", an empty
// field or an overflowing value fails.
template <class T>
bool Number(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

std::optional<IndexEntry> DecodeEntry(std::string_view line) {
  std::string_view f[8];
  if (!SplitFields(line, f, 8)) return std::nullopt;
  IndexEntry e;
  std::int64_t updated = 0;
  if (!IsPlainID(f[0]) || !Number(f[1], e.stamp.size) || !Number(f[2], e.stamp.modified_ns) ||
      !Number(f[3], e.stamp.identity) || !Number(f[4], updated) || !Number(f[5], e.conversation.messages)) {
    return std::nullopt;
  }
  // Not stored in the line: ScanFolder admits only regular files, so every entry describes one.
  e.stamp.regular = true;
  e.conversation.id = std::string(f[0]);
  e.conversation.updated = Time(std::chrono::nanoseconds(updated));
  e.conversation.model = Unescaped(f[6]);
  e.conversation.title = Unescaped(f[7]);
  return e;
}

// The header's folder stamp and where the entries begin.
std::optional<std::pair<std::int64_t, std::size_t>> DecodeHeader(std::string_view text) {
  const std::size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(0, nl);
  // The tab test is what tells format 1 from a longer number: "index 10" also starts with the
  // header but has '0' where the tab belongs. The 2 covers that tab and at least one digit.
  if (!line.starts_with(kHeader) || line.size() < kHeader.size() + 2 || line[kHeader.size()] != '\t') {
    return std::nullopt;
  }
  std::int64_t folder_ns = 0;
  if (!Number(line.substr(kHeader.size() + 1), folder_ns)) return std::nullopt;
  return std::pair{folder_ns, nl + 1};
}

std::optional<Index> DecodeLines(std::string_view text, std::size_t max_entries) {
  auto header = DecodeHeader(text);
  if (!header) return std::nullopt;
  Index index{.folder_ns = header->first, .entries = {}, .too_large = {}};
  text.remove_prefix(header->second);
  // Only entries count toward the limit, not lines naming large files. With a limit of 1, those
  // lines are read through, the first entry is taken, and damage further down goes unnoticed.
  while (!text.empty() && index.entries.size() < max_entries) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;  // cut short
    if (text.starts_with(kLargeMark)) {
      index.too_large.emplace_back(Unescaped(text.substr(kLargeMark.size(), nl - kLargeMark.size())));
      text.remove_prefix(nl + 1);
      continue;
    }
    auto entry = DecodeEntry(text.substr(0, nl));
    // One bad line rejects the whole index, since a partial list would pass for a complete one.
    if (!entry) return std::nullopt;
    index.entries.push_back(std::move(*entry));
    text.remove_prefix(nl + 1);
  }
  return index;
}

// Equal times fall back to the larger id, which keeps the order the same from run to run.
// DecodeIndexHead relies on the newest entry being written first.
bool NewerFirst(const IndexEntry& a, const IndexEntry& b) {
  if (a.conversation.updated != b.conversation.updated) return a.conversation.updated > b.conversation.updated;
  return a.conversation.id > b.conversation.id;
}

// The summary of the conversation file `path` named `id`; nullopt for a file
// that is not a conversation.
std::optional<Summary> ReadSummary(const std::string& path, const std::string& id) {
  auto text = platform::ReadRegularFile(path, kMaxFileBytes);
  if (!text) return std::nullopt;
  auto s = Decode(std::move(*text));
  // The id inside must exist for the file to count as a conversation, but the file's name then
  // replaces it.
  if (!s || s->id.empty()) return std::nullopt;
  s->id = id;
  return Summarize(*s);
}

// The conversation files of `folder`: (id, stamp) of each regular file
// named after a plain id; huge ones are named in `too_large` instead.
Result<std::vector<std::pair<std::string, platform::FileStamp>>> ScanFolder(const std::string& folder,
                                                                            std::vector<std::string>& too_large) {
  auto entries = platform::ListStamped(folder, ".json");
  if (!entries) return Fail(entries.error());
  std::vector<std::pair<std::string, platform::FileStamp>> out;
  out.reserve(entries->size());
  for (platform::StampedEntry& e : *entries) {
    // 5 is the length of ".json".
    std::string id = e.name.substr(0, e.name.size() - 5);
    // Folders, FIFOs and devices are never opened.
    if (!IsPlainID(id) || !e.stamp.regular) continue;
    if (e.stamp.size > kMaxFileBytes) {
      too_large.push_back(std::move(e.name));
      continue;
    }
    out.emplace_back(std::move(id), e.stamp);
  }
  // Refresh compares this list with the old one element by element, so the order of the directory
  // listing must not matter.
  std::ranges::sort(too_large);
  return out;
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Summary Summarize(const Session& s) {
  return Summary{.id = s.id, .title = s.title, .model = s.model, .updated = s.updated, .messages = s.messages.size()};
}

std::string EncodeIndex(const Index& index) {
  std::string out = fmt::format("{}\t{}\n", kHeader, index.folder_ns);
  // Before the entries, so that reading only the newest reads past them.
  for (const std::string& name : index.too_large) {
    out += kLargeMark;
    AppendEscaped(out, name);
    out += '\n';
  }
  for (const IndexEntry& e : index.entries) {
    const Summary& c = e.conversation;
    out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t", c.id, e.stamp.size, e.stamp.modified_ns, e.stamp.identity,
                       c.updated.time_since_epoch().count(), c.messages);
    AppendEscaped(out, c.model);
    out += '\t';
    AppendEscaped(out, c.title);
    out += '\n';
  }
  return out;
}

std::optional<Index> DecodeIndex(std::string_view text) { return DecodeLines(text, SIZE_MAX); }

std::optional<Index> DecodeIndexHead(std::string_view text) { return DecodeLines(text, 1); }

// Expects no trailing slash: "sessions" gives "sessions.index" beside the folder, but "sessions/"
// would give a file inside it.
std::string IndexPath(const std::string& folder) { return folder + ".index"; }

Result<Index> Refresh(const std::string& folder) {
  auto folder_stamp = platform::StatFile(folder);
  if (!folder_stamp && folder_stamp.error().Is(platform::ErrNotExist)) return Index{};
  const std::string index_path = IndexPath(folder);
  auto old_text = platform::ReadRegularFile(index_path, kMaxFileBytes);
  std::optional<Index> old = old_text ? DecodeIndex(*old_text) : std::nullopt;
  old_text = {};
  // A recorded 0 never matches, so an index written too soon after a folder change always leads to
  // a scan.
  if (old && folder_stamp && old->folder_ns != 0 && old->folder_ns == folder_stamp->modified_ns) return std::move(*old);

  Index fresh;
  auto scan = ScanFolder(folder, fresh.too_large);
  if (!scan) return Fail(scan.error());
  // The keys are views into the ids held by `old`, which must stay unmoved and unchanged while
  // this map is in use.
  std::unordered_map<std::string_view, const IndexEntry*> known;
  if (old) {
    for (const IndexEntry& e : old->entries) known.emplace(e.conversation.id, &e);
  }

  fresh.entries.reserve(scan->size());
  bool changed = false;
  for (auto& [id, stamp] : *scan) {
    auto it = known.find(id);
    if (it != known.end() && it->second->stamp == stamp) {
      fresh.entries.push_back(*it->second);
      continue;
    }
    auto summary = ReadSummary(platform::JoinPath(folder, id + ".json"), id);
    if (!summary) continue;  // not a conversation: read again next time, it may be mid-copy
    // The stamp comes from the scan, before the file was read. If the file is replaced in between,
    // the next scan sees a different stamp and decodes it again.
    fresh.entries.push_back(IndexEntry{.stamp = stamp, .conversation = std::move(*summary)});
    changed = true;
  }
  // The count catches deletions, which decode nothing: five old entries and four carried over
  // leave `changed` false until here.
  changed = changed || !old || old->entries.size() != fresh.entries.size() || old->too_large != fresh.too_large;
  std::ranges::sort(fresh.entries, NewerFirst);
  // Uses the stamp taken before the scan, so a file added during it leaves the folder newer than
  // recorded. A folder changed 0.3 s ago keeps 0 here; a refresh 2 s later can record its time.
  if (folder_stamp && NowNs() - folder_stamp->modified_ns > kSettledNs) fresh.folder_ns = folder_stamp->modified_ns;
  // Without an old index `changed` is already true, so `old` is dereferenced only when it exists.
  if (changed || old->folder_ns != fresh.folder_ns) {
    // Only a cache: when it cannot be written the next listing reads the files again.
    (void)platform::WriteFileAtomic(index_path, EncodeIndex(fresh), kIndexMode);
  }
  return fresh;
}

}  // namespace dovrel::history
