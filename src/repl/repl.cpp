#include "repl/repl.hpp"

#include "repl/model.hpp"
#include "runtime/program.hpp"

namespace dovrel::repl {

Result<> Run(const Context& ctx, Options opt) {
  // Focus reports tell whether a finished answer needs a word (notify.hpp).
  // Plain mode asks the terminal for nothing (it writes no mode sequence).
  const runtime::Options screen{
      .report_focus = !opt.plain, .disambiguate_keys = opt.disambiguate_keys, .plain = opt.plain};
  Model m(ctx, std::move(opt));
  auto ran = runtime::Run(ctx, m, screen);
  // An interrupted run keeps the answer it was receiving. Answers that no
  // file holds are gone once the process ends: that is a failure of the run
  // (exit status 1), whatever ended it.
  if (auto lost = m.SaveAtExit()) return Fail(*lost);
  // The run context ending (Ctrl+C from outside, the program stopping) is a normal end.
  if (!ran && ctx.Done() && ran.error().Is(ctx.Err())) return {};
  return ran;
}

}  // namespace dovrel::repl
