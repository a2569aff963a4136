// Commands that work on the answer, the conversation and the project
// folder: /copy, /export and /cd.
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "history/history.hpp"
#include "markdown/code_blocks.hpp"
#include "platform/files.hpp"
#include "platform/home.hpp"
#include "repl/commands.hpp"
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
    doc += m.Role == "assistant" ? "Dovrel" : "You";
    doc += "\n\n" + m.Content + "\n\n";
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

/// A system error's text in this program's lower-case form.
std::string ErrorText(const std::error_code& ec) {
  std::string text = ec.message();
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

runtime::Cmd CopyToClipboard(const Model& m, std::string text, std::string done) {
  return [copy = m.opt.Services.Copy, terminal = m.opt.Services.TerminalCopy, text = std::move(text),
          done = std::move(done)]() -> runtime::Msg {
    auto copied = copy(text);
    if (copied) return CopiedMsg{done, std::nullopt, std::nullopt};
    return CopiedMsg{done, copied.error(), terminal(text)};
  };
}

// "/copy code [N]": block N of the last answer as written (the last block
// when N is absent), numbered as the answer showed them.
runtime::Cmd CopyCode(Model& m, std::string_view number) {
  const std::vector<std::string> blocks = markdown::CodeBlocks(m.chat.LastAnswer());
  if (blocks.empty()) {
    m.notice = m.s.Muted.Render("no code block to copy");
    return {};
  }
  std::size_t n = blocks.size();
  if (!number.empty()) {
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (ec != std::errc{} || end != number.data() + number.size() || n == 0 || n > blocks.size()) {
      m.notice = m.s.Muted.Render(
          fmt::format("no code block {} · the last answer has {}", style::Sanitize(number, false), blocks.size()));
      return {};
    }
  }
  const std::string& code = blocks[n - 1];
  const auto lines = std::count(code.begin(), code.end(), '\n') + 1;
  return CopyToClipboard(m, code, fmt::format("✓ copied code block {} · {} line{}", n, lines, lines == 1 ? "" : "s"));
}

}  // namespace

runtime::Cmd CmdCopy(Model& m, std::string_view arg) {
  arg = TrimSpace(arg);
  if (arg == "code" || arg.starts_with("code ")) return CopyCode(m, TrimSpace(arg.substr(4)));
  const std::string last = m.chat.LastAnswer();
  if (last.empty()) {
    m.notice = m.s.Muted.Render("no answer to copy yet");
    return {};
  }
  return CopyToClipboard(m, last, "✓ copied to clipboard");
}

runtime::Cmd CmdExport(Model& m, std::string_view /*arg*/) {
  if (m.chat.history.empty()) {
    m.notice = m.s.Muted.Render("nothing to export yet");
    return {};
  }
  const std::string name = ExportName();
  if (auto written =
          platform::WriteFileAtomic(platform::JoinPath(m.opt.Cwd, name), ExportDocument(m.chat.history), 0644);
      !written) {
    m.notice = m.s.Error.Render("✗ " + style::Sanitize(written.error().Message(), false));
    return {};
  }
  m.notice = m.s.Success.Render("✓ saved " + name);
  return {};
}

runtime::Cmd CmdCd(Model& m, std::string_view arg) {
  if (arg.empty()) {
    m.notice = m.s.Muted.Render("current folder: " + style::Sanitize(m.opt.Cwd, false) + " · usage: /cd <path>");
    return {};
  }
  fs::path target = ExpandHome(TrimAny(arg, "\"'"));
  if (!target.is_absolute()) target = Utf8Path(m.opt.Cwd) / target;
  const std::string path = CleanPath(target);

  std::error_code ec;
  if (!fs::is_directory(Utf8Path(path), ec)) {
    m.notice = m.s.Error.Render("✗ not a folder: " + style::Sanitize(path, false));
    return {};
  }
  if (fs::current_path(Utf8Path(path), ec); ec) {
    m.notice = m.s.Error.Render(fmt::format("✗ chdir {}: {}", style::Sanitize(path, false), ErrorText(ec)));
    return {};
  }
  m.opt.Cwd = path;
  m.palette.ForgetFiles();  // the palette walks the new folder on its next "@"
  m.notice = m.s.Success.Render("✓ project folder " + style::Sanitize(ui::ShortPath(path, 50), false));
  return {};
}

}  // namespace dovrel::repl
