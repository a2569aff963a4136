#include "cli/project_trust.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "core/quote.hpp"
#include "platform/standard_input.hpp"
#include "platform/terminal_info.hpp"
#include "style/style.hpp"

namespace dovrel::cli {

namespace {

constexpr size_t kAnswerLimit = 256;

bool CanAsk() { return platform::StandardInputSource() == platform::InputSource::Terminal && platform::IsTerminal(2); }

// One line from the terminal, or the context's error when the run is
// interrupted while waiting: the terminal is in line mode here, so a read
// returns once the user presses enter.
Result<std::string> ReadAnswer(const Context& ctx) {
  std::string line;
  while (line.find('\n') == std::string::npos && line.size() < kAnswerLimit) {
    if (ctx.Done()) return Fail(ctx.Err());
    if (!platform::WaitStandardInput(std::chrono::milliseconds(100))) continue;
    auto got = platform::ReadStandardInput(kAnswerLimit);
    if (!got) return Fail(got.error());
    if (got->empty()) break;  // end of input: no answer is no
    line += *got;
  }
  return line;
}

}  // namespace

std::string TrustQuestion(const std::vector<config::Held>& held) {
  std::vector<std::string> sets;
  for (const config::Held& h : held) sets.push_back(fmt::format("{} = {}", h.key, QuoteShort(h.value)));
  return fmt::format("This project sets {}. Use {} for this folder? [y/N] ", fmt::join(sets, ", "),
                     held.size() == 1 ? "it" : "them");
}

std::string UntrustedProjectError(const std::string& project_file, const std::vector<config::Held>& held) {
  std::vector<std::string> keys;
  bool url = false;
  for (const config::Held& h : held) {
    keys.push_back(h.key);
    url = url || h.key == "api_url";
  }
  return fmt::format(
      "{} sets {}, which takes effect only in a trusted folder: run dovrel here in a terminal to answer, "
      "pass --trust-project{}",
      project_file, fmt::join(keys, " and "), url ? ", or set DOVREL_API_URL" : "");
}

bool IsYes(std::string_view answer) {
  std::string word;
  for (char c : answer) {
    if (!std::isspace(static_cast<unsigned char>(c)))
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return word == "y" || word == "yes";
}

Result<Env> LoadServiceEnv(const Context& ctx, const RootFlags& flags) {
  if (flags.trust_project) return LoadEnv(flags.theme, config::ProjectTrust::Granted);
  auto e = LoadEnv(flags.theme);
  if (!e || e->held.empty() || e->declined) return e;
  if (!CanAsk()) {
    const std::string why = UntrustedProjectError(config::ProjectPath(e->cwd), e->held);
    if (std::ranges::any_of(e->held, &config::Held::redirects)) return Fail(why);
    // Nothing goes elsewhere: the run goes on with the user's own values.
    fmt::print(stderr, "  {}\n", e->styles.warning.Render(style::Sanitize(why + "; your own settings hold", false)));
    return e;
  }
  fmt::print(stderr, "\n  {}", e->styles.warning.Render(style::Sanitize(TrustQuestion(e->held), false)));
  std::fflush(stderr);
  auto answer = ReadAnswer(ctx);
  if (!answer) return Fail(answer.error());
  const bool yes = IsYes(*answer);
  if (auto kept = config::RecordTrust(e->cwd, e->held, yes); !kept) {
    // The answer still holds for this run; only remembering it failed.
    fmt::print(stderr, "  {}\n",
               e->styles.warning.Render(style::Sanitize("answer not remembered: " + kept.error().Message(), false)));
  }
  fmt::print(stderr, "\n");
  if (yes) return LoadEnv(flags.theme, config::ProjectTrust::Granted);
  return e;
}

}  // namespace dovrel::cli
