#include "repl/copy_target.hpp"

#include <filesystem>
#include <system_error>

#include "platform/files.hpp"
#include "repl/strings.hpp"

namespace dovrel::repl {
namespace fs = std::filesystem;

CopyTarget SplitCopyTarget(std::string_view arg) {
  const auto cut = arg.find('>');
  if (cut == std::string_view::npos) return {TrimSpace(arg), std::nullopt};
  return {TrimSpace(arg.substr(0, cut)), TrimAny(TrimSpace(arg.substr(cut + 1)), "\"'")};
}

Result<std::string> WriteCopy(std::string_view cwd, std::string_view path, std::string_view text) {
  if (path.empty()) return Fail("no file name after >");
  // As "@path": joined to the project folder whatever it looks like; ".."
  // steps out of it as usual.
  const fs::path file = (Utf8Path(cwd) / Utf8Path(path).relative_path()).lexically_normal();
  std::error_code ec;
  if (fs::is_directory(file, ec) || !file.has_filename()) return Fail(std::string(path) + " is a folder");
  std::string content(text);
  if (!content.empty() && content.back() != '\n') content += '\n';  // a text file's last line ends too
  if (auto written = platform::WriteFileAtomic(PathText(file), content, 0644); !written) return Fail(written.error());
  return std::string(path);
}

}  // namespace dovrel::repl
