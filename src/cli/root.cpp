#include "cli/root.hpp"

#include <fmt/format.h>

#include "cli/env.hpp"
#include "platform/args.hpp"
#include "platform/signals.hpp"
#include "style/style.hpp"
#include "ui/styles.hpp"

namespace dovrel::cli {

int Main(int argc, char** argv) {
  std::vector<std::string> args = platform::CommandLineArgs(argc, argv);
  std::unique_ptr<Tree> root = NewRoot();
  // The watch costs a thread; a command that only prints starts without it.
  if (!root->NeedsInterruptWatch(args)) return Execute(*root, Context::Background(), args);
  return WithInterrupt([&](const Context& ctx) { return Execute(*root, ctx, args); });
}

int WithInterrupt(const std::function<int(const Context&)>& body) {
  CancelScope run(Context::Background());
  // Installed for the whole run: an interrupt only cancels the context, so
  // every command gets to unwind (restore the console, keep partial output).
  platform::InterruptWatch watch(run.Canceler());
  return body(run.Context());
}

int Execute(const Context& ctx, const std::vector<std::string>& args) { return Execute(*NewRoot(), ctx, args); }

int Execute(Tree& root, const Context& ctx, const std::vector<std::string>& args) {
  struct Restore {
    std::function<void()> fn;
    ~Restore() {
      if (fn) fn();
    }
  } restore{ui::Setup()};
  Result<> outcome = root.Execute(ctx, args);
  std::fflush(stdout);
  return Finish(outcome, stderr);
}

int Finish(const Result<>& outcome, std::FILE* err) {
  if (outcome) return 0;
  if (IsCanceled(outcome.error())) return 130;
  // Always the built-in theme: the configuration may be what failed.
  ui::Styles styles = ui::NewStyles(false, MustTheme("dovrel"));
  // Messages can carry text from outside (service answers, file names).
  std::string text = style::Sanitize("✗ " + outcome.error().Message());
  // Not fmt::print, which throws when the write fails: a terminal that has
  // gone away (its window closed) cannot be told, and that is no reason to
  // abort.
  const std::string line = fmt::format("\n  {}\n\n", styles.error.Render(text));
  std::fwrite(line.data(), 1, line.size(), err);
  std::fflush(err);
  return 1;
}

}  // namespace dovrel::cli
