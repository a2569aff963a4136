#include "cli/home.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/boot.hpp"
#include "cli/login.hpp"
#include "cli/new_client.hpp"
#include "cli/run.hpp"
#include "config/build.hpp"
#include "platform/terminal_info.hpp"
#include "repl/repl.hpp"
#include "style/style.hpp"
#include "ui/intro/intro.hpp"
#include "ui/welcome.hpp"

namespace dovrel::cli {

namespace {

std::string tagline() {
  return fmt::format("terminal-native ai engineering  ·  v{}", config::buildVersion);
}

// The boot results, animated when a person is watching and wants it. An
// aborted intro gives nullopt: the program then ends quietly.
Result<std::optional<std::vector<intro::Result>>> RunBoot(const Context& ctx, bool NoIntro,
                                                          const Env& e,
                                                          const std::vector<intro::Step>& steps) {
  if (e.cfg.Intro && !NoIntro && IsInteractive()) {
    intro::Outcome played = intro::Run(ctx, intro::Options{e.styles, tagline(), steps});
    if (played.err && played.err->Is(intro::ErrAborted)) return std::nullopt;
    if (played.err) return Fail(*played.err);
    return std::move(played.results);
  }
  return intro::RunSteps(ctx, steps);
}

// Every line of `paragraph` padded on the right to `width` columns, after
// `margin` columns of spaces.
std::string PadLines(std::string_view paragraph, int width, int margin) {
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t nl = paragraph.find('\n', from);
    const std::string_view line = paragraph.substr(from, nl == std::string_view::npos ? nl : nl - from);
    out.append(static_cast<size_t>(margin), ' ');
    out += line;
    out.append(static_cast<size_t>(std::max(0, width - style::StringWidth(line))), ' ');
    if (nl == std::string_view::npos) return out;
    out += '\n';
    from = nl + 1;
  }
}

std::string CenterParagraph(std::string_view paragraph, std::optional<int> width) {
  const int w = style::Width(paragraph);
  if (!width || w >= *width) return PadLines(paragraph, w, 2);
  return style::PlaceHorizontal(*width - 1, style::Position::Center, PadLines(paragraph, w, 0));
}

}  // namespace

Result<> RunHome(const Context& ctx, bool NoIntro, const Env& e) {
  std::shared_ptr<client::Client> c = NewClient(e);
  auto acct = std::make_shared<Account>();
  const std::vector<intro::Step> steps = BootSteps(c, acct, e);

  auto booted = RunBoot(ctx, NoIntro, e, steps);
  if (!booted) return Fail(booted.error());
  if (!*booted) return {};
  const std::vector<intro::Result>& results = **booted;
  // Every step has delivered its result, so `acct` is complete from here on.
  const bool online = !results.empty() && results.front().Status == intro::StatusOK;

  fmt::print("\n{}\n\n{}\n", centered(intro::Static(tagline(), steps, results, e.styles)),
             centered(ui::WelcomeCard(e.styles, SessionView(online, e, *acct))));
  std::fflush(stdout);

  if (!online) {
    return Fail(fmt::format("cannot reach {}, check your connection or api_url in `dovrel config`",
                            HostOf(e.cfg.APIURL)));
  }
  if (!acct->ok()) {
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
  return repl::Run(ctx, repl::Options{c, e.styles, e.cfg.NerdFont, PickModel(e.cfg.Model, acct->models),
                                      e.cwd, acct->me, acct->usage, acct->models});
}

std::string PickModel(std::string_view wanted, const std::vector<api::Model>& catalogue) {
  for (const auto& m : catalogue) {
    if (m.Alias == wanted && m.Usable()) return std::string(wanted);
  }
  for (const auto& m : catalogue) {
    if (m.Usable()) return m.Alias;
  }
  return std::string(wanted);
}

std::string centered(std::string_view text) { return centered(text, platform::TerminalWidth()); }

std::string centered(std::string_view text, std::optional<int> width) {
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

Result<> RunHomeFlow(const Context& ctx, bool NoIntro, const Env& e) { return RunHome(ctx, NoIntro, e); }

}  // namespace dovrel::cli
