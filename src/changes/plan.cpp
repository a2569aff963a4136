/*
 * Works out the before and after state of each proposed file in memory and writes nothing.
 * PlanChanges resolves a path, reads the file at its first mention, and sends a diff through
 * Patched or a whole file through Replaced. The result becomes the entry's after state, from which
 * a later change to the same path starts instead of from the disk. The first failure ends the
 * whole plan.
 */
#include "changes/plan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "changes/hunks.hpp"
#include "changes/lines.hpp"
#include "platform/files.hpp"
#include "prompt/attachment.hpp"

namespace dovrel::changes {
namespace fs = std::filesystem;
namespace {

fs::path AsPath(std::string_view text) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

/// True when `inner` is `outer` or lies below it (both normalised).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // Comparing part by part keeps "/a/bc" from passing as below "/a/b", which a plain text prefix
  // would allow.
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  // An outer path with a trailing slash ends in an empty part, which matches nothing in `inner`
  // and is let pass.
  return o == outer.end() || (std::next(o) == outer.end() && o->empty());
}

// The pointer holds only until the plan next grows, so PlanChanges looks it up anew for each
// change.
PlannedFile* Find(std::vector<PlannedFile>& plan, std::string_view path) {
  for (PlannedFile& file : plan) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

Error About(std::string_view path, const Error& why) { return Error::Wrap(path, why); }

/// The new state of a file under a diff, from its current one.
Result<std::optional<FileState>> Patched(const std::optional<FileState>& current, const FileDiff& diff) {
  const std::vector<Line> lines = current ? SplitLines(current->bytes) : std::vector<Line>{};
  auto patched = ApplyHunks(lines, diff.hunks);
  if (!patched) return Fail(patched.error());
  if (diff.IsDeletion()) {
    // Only the whole file as the diff shows it may go.
    if (!patched->empty()) return Fail("has changed from what the diff shows");
    // An absent state is a success here and means the file is to be deleted.
    return std::nullopt;
  }
  const unsigned mode = current ? current->mode : 0644;
  return FileState{JoinLines(*patched), mode};
}

/// A whole file written over the current one keeps its line endings and its
/// final-line-break state.
FileState Replaced(const std::optional<FileState>& current, const std::string& content) {
  if (!current) return {content, 0644};
  const std::vector<Line> old_lines = SplitLines(current->bytes);
  std::vector<Line> lines = SplitLines(content);
  const std::string eol(LineEnding(old_lines));
  for (Line& line : lines) {
    // For a CRLF file, "a\nb\n" becomes "a\r\nb\r\n". A last line without a break keeps none.
    if (!line.eol.empty()) line.eol = eol;
  }
  // A break is only taken away here, not added: ProposedChanges already ends whole-file content
  // with "\n".
  if (!lines.empty() && !old_lines.empty() && old_lines.back().eol.empty()) lines.back().eol.clear();
  return {JoinLines(lines), current->mode};
}

}  // namespace

Result<std::string> ResolveInside(std::string_view root, std::string_view path) {
  const fs::path relative = AsPath(path);
  // On Windows "C:x" and "\x" are not absolute, yet joining them to the base would replace its
  // drive or folder, so root names and root directories are refused too.
  if (path.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
    return Fail("outside the project folder");
  }
  for (const fs::path& part : relative) {
    // Refused even where the path would stay inside, as in "a/../b".
    if (part == "..") return Fail("outside the project folder");
  }
  std::error_code ec;
  // weakly_canonical accepts a tail that does not exist yet, which new files need.
  const fs::path base = fs::weakly_canonical(AsPath(root), ec);
  if (ec) return Fail(fmt::format("cannot resolve the project folder: {}", ec.message()));
  const fs::path target = base / relative;
  // Asked of the unresolved target, because the resolving below follows links and would hide that
  // the file itself is one.
  const fs::file_status link = fs::symlink_status(target, ec);
  if (fs::is_symlink(link)) return Fail("is a symbolic link");
  const fs::path resolved = fs::weakly_canonical(target, ec);
  // Catches a linked folder on the way: if "docs" points outside the root, "docs/x" resolves
  // outside too. A link to another folder within the root passes.
  if (ec || !IsWithin(resolved.lexically_normal(), base.lexically_normal())) {
    return Fail("outside the project folder");
  }
  if (fs::exists(link) && !fs::is_regular_file(link)) return Fail("not a regular file");
  const std::u8string text = target.u8string();
  return std::string(text.begin(), text.end());
}

Result<std::optional<FileState>> ReadChangeable(const std::string& file) {
  std::error_code ec;
  const fs::path path = AsPath(file);
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return std::nullopt;
  if (!fs::is_regular_file(status)) return Fail("not a regular file");
  const auto size = fs::file_size(path, ec);
  if (!ec && size > prompt::kMaxAttachmentBytes) return Fail("larger than 200 KB");
  auto bytes = platform::ReadFile(file);
  if (!bytes) return Fail(bytes.error());
  // Checked again on the bytes read, since the size lookup may have failed or the file may have
  // grown in between.
  if (bytes->size() > prompt::kMaxAttachmentBytes) return Fail("larger than 200 KB");
  if (!prompt::IsText(*bytes)) return Fail("not UTF-8 text");
  const auto mode = static_cast<unsigned>(status.permissions()) & 07777U;
  return FileState{std::move(*bytes), mode};
}

Result<std::vector<PlannedFile>> PlanChanges(std::string_view root, const std::vector<ProposedFile>& proposed) {
  std::vector<PlannedFile> plan;
  for (const ProposedFile& change : proposed) {
    const std::string& path = change.Path();
    auto file = ResolveInside(root, path);
    if (!file) return Fail(About(path, file.error()));
    PlannedFile* entry = Find(plan, path);
    if (!entry) {
      auto before = ReadChangeable(*file);
      if (!before) return Fail(About(path, before.error()));
      // Both sides start as the state on disk, so a file whose changes cancel out compares equal
      // at the end and is dropped.
      plan.push_back({path, *before, *before});
      entry = &plan.back();
    }
    // This refers to the planned state, so the tests below see earlier changes: once a deletion is
    // planned, a new-file diff for the same path is accepted.
    const std::optional<FileState>& current = entry->after;
    if (change.diff) {
      const FileDiff& diff = *change.diff;
      if (!diff.IsNew() && !diff.IsDeletion() && diff.old_path != diff.new_path) {
        return Fail(About(path, Error(fmt::format("renames {} (renames are not applied)", diff.old_path))));
      }
      if (change.diff->IsNew() && current) return Fail(About(path, Error("already exists")));
      if (!change.diff->IsNew() && !current) return Fail(About(path, Error("no such file")));
      auto next = Patched(current, *change.diff);
      if (!next) return Fail(About(path, next.error()));
      entry->after = std::move(*next);
    } else {
      entry->after = Replaced(current, change.content);
    }
    // The limit holds for the result as well; otherwise an apply could leave a file that
    // ReadChangeable refuses the next time.
    if (entry->after && entry->after->bytes.size() > prompt::kMaxAttachmentBytes) {
      return Fail(About(path, Error("larger than 200 KB")));
    }
  }
  // A file that ends as it began is no change.
  std::erase_if(plan, [](const PlannedFile& file) { return file.before == file.after; });
  return plan;
}

}  // namespace dovrel::changes
