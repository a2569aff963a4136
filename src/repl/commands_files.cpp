// Commands that work on the answer, the conversation and the project
// folder: /copy, /export and /cd.
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>

#include "history/history.hpp"
#include "markdown/code_blocks.hpp"
#include "platform/files.hpp"
#include "platform/home.hpp"
#include "repl/commands.hpp"
#include "repl/copy_target.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {
namespace fs = std::filesystem;
namespace {

/// The conversation as a Markdown document, contents as they are.
std::string ExportDocument(const std::vector<api::Message>& messages) {
  std::string doc = "# " + dovrel::history::Title(messages) + "\n\n";
  for (const api::Message& m : messages) {
    doc += "## ";
    doc += m.role == "assistant" ? "Dovrel" : "You";
    doc += "\n\n" + m.content + "\n\n";
  }
  return doc;
}

/// "dovrel-chat-YYYYMMDD-HHMMSS.md" for the current local time.
std::string ExportName() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::tm clock = LocalClock(now).value_or(std::tm{});
  return fmt::format("dovrel-chat-{:%Y%m%d-%H%M%S}.md", clock);
}

/// "~" and "~/rest" (also "~rest") under the home folder; unchanged when
/// there is no "~" or no known home folder.
fs::path ExpandHome(std::string_view text) {
  if (!text.starts_with('~')) return Utf8Path(text);
  auto home = platform::HomeDir();
  if (!home) return Utf8Path(text);
  std::string_view rest = text.substr(1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  return rest.empty() ? Utf8Path(*home) : Utf8Path(*home) / Utf8Path(rest);
}

/// `p` with "." and ".." resolved and no trailing separator (except a root).
std::string CleanPath(const fs::path& p) {
  fs::path clean = p.lexically_normal();
  if (clean.has_relative_path() && !clean.has_filename()) clean = clean.parent_path();
  return PathText(clean);
}

runtime::Cmd CopyToClipboard(const Model& m, std::string text, std::string done) {
  return [copy = m.opt.services.copy, terminal = m.opt.services.terminal_copy, text = std::move(text),
          done = std::move(done)]() -> runtime::Msg {
    auto copied = copy(text);
    if (copied) return CopiedMsg{done, std::nullopt, std::nullopt};
    return CopiedMsg{done, copied.error(), terminal(text)};
  };
}

std::string LineCount(std::string_view text) {
  const auto lines = std::count(text.begin(), text.end(), '\n') + (text.ends_with('\n') ? 0 : 1);
  return fmt::format("{} line{}", lines, lines == 1 ? "" : "s");
}

/// The copied text goes to the clipboard (`done` is the notice then), or
/// with "> PATH" into that file.
runtime::Cmd CopyOut(Model& m, std::string text, std::string done, std::optional<std::string_view> to) {
  if (!to) return CopyToClipboard(m, std::move(text), std::move(done));
  return [write = m.opt.services.local.write_copy, cwd = m.opt.cwd, path = std::string(*to), text = std::move(text),
          s = m.display.s]() -> runtime::Msg {
    auto written = write(cwd, path, text);
    if (!written) return NoticeMsg{s.error.Render("✗ " + style::Sanitize(written.error().Message(), false)), false};
    return NoticeMsg{s.success.Render("✓ wrote " + style::Sanitize(*written, false) + " · " + LineCount(text)), false};
  };
}

// "/copy code [N]": block N of the last answer as written (the last block
// when N is absent), numbered as the answer showed them.
runtime::Cmd CopyCode(Model& m, std::string_view number, std::optional<std::string_view> to) {
  const std::vector<std::string> blocks = markdown::CodeBlocks(m.chat.LastAnswer());
  if (blocks.empty()) {
    m.notice = m.display.s.muted.Render("no code block to copy");
    return {};
  }
  std::size_t n = blocks.size();
  if (!number.empty()) {
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (ec != std::errc{} || end != number.data() + number.size() || n == 0 || n > blocks.size()) {
      m.notice = m.display.s.muted.Render(
          fmt::format("no code block {} · the last answer has {}", style::Sanitize(number, false), blocks.size()));
      return {};
    }
  }
  const std::string& code = blocks[n - 1];
  const auto lines = std::count(code.begin(), code.end(), '\n') + 1;
  return CopyOut(m, code, fmt::format("✓ copied code block {} · {} line{}", n, lines, lines == 1 ? "" : "s"), to);
}

}  // namespace

runtime::Cmd CmdCopy(Model& m, std::string_view arg) {
  const CopyTarget target = SplitCopyTarget(arg);
  arg = target.what;
  if (arg == "code" || arg.starts_with("code ")) return CopyCode(m, TrimSpace(arg.substr(4)), target.path);
  const std::string last = m.chat.LastAnswer();
  if (last.empty()) {
    m.notice = m.display.s.muted.Render("no answer to copy yet");
    return {};
  }
  return CopyOut(m, last, "✓ copied to clipboard", target.path);
}

runtime::Cmd Copied(const CopiedMsg& copied, const ui::Styles& s, std::string& notice) {
  if (copied.terminal) {
    // Written by the loop, between two frames.
    notice = s.success.Render(copied.done);
    return runtime::WriteTerminal(*copied.terminal);
  }
  notice = copied.err ? s.error.Render("✗ clipboard: " + copied.err->Message()) : s.success.Render(copied.done);
  return {};
}

runtime::Cmd CmdExport(Model& m, std::string_view /*arg*/) {
  if (m.chat.history.empty()) {
    m.notice = m.display.s.muted.Render("nothing to export yet");
    return {};
  }
  const std::string name = ExportName();
  return [write = m.opt.services.local.write_file, path = platform::JoinPath(m.opt.cwd, name), name,
          doc = ExportDocument(m.chat.history), s = m.display.s]() -> runtime::Msg {
    if (auto written = write(path, doc); !written) {
      return NoticeMsg{s.error.Render("✗ " + style::Sanitize(written.error().Message(), false)), false};
    }
    return NoticeMsg{s.success.Render("✓ saved " + name), false};
  };
}

runtime::Cmd CmdCd(Model& m, std::string_view arg) {
  if (arg.empty()) {
    m.notice =
        m.display.s.muted.Render("current folder: " + style::Sanitize(m.opt.cwd, false) + " · usage: /cd <path>");
    return {};
  }
  fs::path target = ExpandHome(TrimAny(arg, "\"'"));
  if (!target.is_absolute()) target = Utf8Path(m.opt.cwd) / target;
  // Whether it is a folder is asked off the loop: a stat may hang on a
  // mount that went away.
  return [is_folder = m.opt.services.local.is_folder, path = CleanPath(target)]() -> runtime::Msg {
    const bool folder = is_folder(path);
    return FolderCheckedMsg{.path = path, .folder = folder};
  };
}

runtime::Cmd OnFolderChecked(Model& m, const FolderCheckedMsg& checked) {
  if (!checked.folder) {
    m.notice = m.display.s.error.Render("✗ not a folder: " + style::Sanitize(checked.path, false));
    return {};
  }
  m.opt.cwd = checked.path;
  m.notice = m.display.s.success.Render("✓ project folder " + style::Sanitize(ui::ShortPath(checked.path, 50), false));
  return m.palette.ForgetFiles(m.opt.cwd);  // the palette lists the new folder on its next "@"
}

}  // namespace dovrel::repl
