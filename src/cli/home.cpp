#include "cli/home.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "cli/boot.hpp"
#include "cli/login.hpp"
#include "cli/new_client.hpp"
#include "cli/run.hpp"
#include "config/build.hpp"
#include "intro/intro.hpp"
#include "platform/terminal_background.hpp"
#include "platform/terminal_info.hpp"
#include "platform/terminal_keyboard.hpp"
#include "repl/repl.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::cli {

namespace {

std::string Tagline() { return fmt::format("terminal-native ai engineering  ·  v{}", config::kBuildVersion); }

// The boot results, animated when a person is watching and wants it. An
// aborted intro gives nullopt: the program then ends quietly.
Result<std::optional<std::vector<intro::Result>>> RunBoot(const Context& ctx, bool no_intro, const Env& e,
                                                          const std::vector<intro::Step>& steps) {
  if (e.cfg.intro && !no_intro && IsInteractive()) {
    intro::Outcome played = intro::Run(ctx, intro::Options{e.styles, Tagline(), steps});
    if (played.err && played.err->Is(intro::ErrAborted)) return std::nullopt;
    if (played.err) return Fail(*played.err);
    return std::move(played.results);
  }
  return intro::RunSteps(ctx, steps);
}

// Every line of `paragraph` padded on the right to `width` columns, after
// `margin` columns of spaces, and cut to `limit` columns when one is given.
std::string PadLines(std::string_view paragraph, int width, int margin, std::optional<int> limit = std::nullopt) {
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t nl = paragraph.find('\n', from);
    const std::string_view text = paragraph.substr(from, nl == std::string_view::npos ? nl : nl - from);
    std::string line(static_cast<size_t>(margin), ' ');
    line += text;
    line.append(static_cast<size_t>(std::max(0, width - style::StringWidth(text))), ' ');
    out += limit ? style::Truncate(line, *limit) : line;
    if (nl == std::string_view::npos) return out;
    out += '\n';
    from = nl + 1;
  }
}

// A paragraph too wide for the terminal keeps its margin but is cut one
// column short of the edge: a line that wrapped, or one that filled the
// last column before its line break, would show as an extra line.
std::string CenterParagraph(std::string_view paragraph, std::optional<int> width) {
  const int w = style::Width(paragraph);
  if (!width) return PadLines(paragraph, w, 2);
  if (w >= *width) return PadLines(paragraph, w, 2, std::max(*width - 1, 0));
  return style::PlaceHorizontal(*width - 1, style::Position::Center, PadLines(paragraph, w, 0));
}

}  // namespace

std::vector<intro::Result> FitBootValues(std::vector<intro::Result> results, const std::vector<intro::Step>& steps,
                                         std::optional<int> width) {
  if (!width) return results;
  for (size_t i = 0; i < results.size() && i < steps.size(); ++i) {
    const std::string_view label = steps[i].label;
    const int before = 6 + 1 + style::StringWidth(label) + intro::DotCount(label) + 1;  // tag, label, dots
    results[i].value = style::Shorten(results[i].value, *width - 1 - before);
  }
  return results;
}

Result<> RunHome(const Context& ctx, bool no_intro, const Env& loaded, std::optional<history::Session> resume) {
  // Asked before the intro takes the terminal over: its answer would
  // otherwise arrive as keys.
  Env e = loaded;
  AdaptToBackground(e);
  std::shared_ptr<client::Client> c = NewClient(e);
  auto acct = std::make_shared<Account>();
  const std::vector<intro::Step> steps = BootSteps(c, acct, e);

  auto booted = RunBoot(ctx, no_intro, e, steps);
  if (!booted) return Fail(booted.error());
  if (!*booted) return {};
  const std::vector<intro::Result>& results = **booted;
  // Every step has delivered its result, so `acct` is complete from here on.
  const bool online = !results.empty() && results.front().status == intro::StatusOK;

  const std::optional<int> width = platform::TerminalWidth();
  const std::vector<intro::Result> shown = FitBootValues(results, steps, width);
  ui::Welcome welcome = SessionView(online, e, *acct);
  welcome.width = width.value_or(0);
  fmt::print("\n{}\n\n{}\n", Centered(intro::Static(Tagline(), steps, shown, e.styles)),
             Centered(ui::WelcomeCard(e.styles, welcome)));
  std::fflush(stdout);

  if (!online && !results.empty() && results.front().value.ends_with(kUntrustedCertificate)) {
    // Reachable, but not to be trusted: no connection check would help.
    return Fail(
        fmt::format("cannot verify the certificate of {}: name its authority with SSL_CERT_FILE "
                    "or ca_file under [network] in `dovrel config`",
                    HostOf(e.cfg.api_url)));
  }
  if (!online) {
    return Fail(
        fmt::format("cannot reach {}, check your connection or api_url in `dovrel config`", HostOf(e.cfg.api_url)));
  }
  if (!acct->Ok()) {
    if (!acct->err || !acct->err->Is(client::ErrNotLoggedIn)) {
      return acct->err ? Fail(*acct->err) : Result<>{};
    }
    if (!IsInteractive()) return Fail(client::ErrNotLoggedIn);
    if (auto in = DeviceLogin(ctx, *c, e); !in) return in;
    *acct = FetchAccount(ctx, *c);
    if (acct->err) return Fail(*acct->err);
  }
  if (!IsInteractive()) return {};

  fmt::print("\n");
  std::fflush(stdout);
  repl::Options opt{e.styles,
                    e.cfg.nerd_font,
                    PickModel(e.cfg.model, acct->models),
                    e.cwd,
                    acct->me,
                    acct->usage,
                    acct->models,
                    repl::RealServices(c),
                    e.cfg.mode,
                    e.cfg.notify_after,
                    e.cfg.notify_command,
                    e.cfg.type_ahead,
                    std::move(resume)};
  opt.pastes.chip_lines = static_cast<int>(std::min<int64_t>(e.cfg.paste_chip_lines, std::numeric_limits<int>::max()));
  opt.pastes.chip_chars = static_cast<int>(std::min<int64_t>(e.cfg.paste_chip_chars, std::numeric_limits<int>::max()));
  opt.disambiguate_keys = platform::QueryKittyKeyboard(0, 1, platform::kBackgroundQueryWait);
  opt.background = e.background;
  opt.profile = e.profile;
  return repl::Run(ctx, std::move(opt));
}

std::string PickModel(std::string_view wanted, const std::vector<api::Model>& catalogue) {
  for (const auto& m : catalogue) {
    if (m.alias == wanted && m.Usable()) return std::string(wanted);
  }
  for (const auto& m : catalogue) {
    if (m.Usable()) return m.alias;
  }
  return std::string(wanted);
}

std::string Centered(std::string_view text) { return Centered(text, platform::TerminalWidth()); }

std::string Centered(std::string_view text, std::optional<int> width) {
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t blank = text.find("\n\n", from);
    if (from > 0) out += "\n\n";
    out += CenterParagraph(text.substr(from, blank == std::string_view::npos ? blank : blank - from), width);
    if (blank == std::string_view::npos) break;
    from = blank + 2;
  }
  return out;
}

Result<> RunHomeFlow(const Context& ctx, bool no_intro, const Env& e, std::optional<history::Session> resume) {
  return RunHome(ctx, no_intro, e, std::move(resume));
}

}  // namespace dovrel::cli
