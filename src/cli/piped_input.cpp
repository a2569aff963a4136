#include "cli/piped_input.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/standard_input.hpp"
#include "prompt/attachment.hpp"

namespace dovrel::cli {
namespace {

// Waits are cut into slices so an interrupt is noticed while waiting.
constexpr std::chrono::milliseconds kSlice{100};

/// Waits up to `limit` (without one: until it comes) for standard input;
/// false when the time ran out.
Result<bool> WaitInput(const Context& ctx, std::optional<std::chrono::milliseconds> limit) {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    if (ctx.Done()) return Fail(ctx.Err());
    auto slice = kSlice;
    if (limit) {
      const auto left =
          *limit - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (left <= std::chrono::milliseconds::zero()) return false;
      slice = std::min(left, kSlice);
    }
    if (platform::WaitStandardInput(slice)) return true;
  }
}

bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

}  // namespace

Result<std::optional<std::string>> ReadPipedInput(const Context& ctx, std::chrono::milliseconds grace,
                                                  std::FILE* notice) {
  const auto source = platform::StandardInputSource();
  if (source != platform::InputSource::Pipe && source != platform::InputSource::File) return std::nullopt;
  auto ready = WaitInput(ctx, grace);
  if (!ready) return Fail(ready.error());
  if (!*ready) {
    fmt::print(notice, "  standard input sent nothing within {} s; going on without it (< /dev/null skips the wait)\n",
               std::chrono::duration<double>(grace).count());
    std::fflush(notice);
    return std::nullopt;
  }
  std::string text;
  while (true) {
    // One byte past the limit is enough to refuse; the rest is never read.
    auto piece = platform::ReadStandardInput(prompt::kMaxAttachmentBytes + 1 - text.size());
    if (!piece) return Fail(piece.error());
    if (piece->empty()) break;
    text += *piece;
    if (text.size() > prompt::kMaxAttachmentBytes) break;
    if (auto more = WaitInput(ctx, std::nullopt); !more) return Fail(more.error());
  }
  if (auto ok = prompt::CheckAttachable(text); !ok) return Fail(Error::Wrap("standard input", ok.error()));
  if (Blank(text)) return std::nullopt;
  return text;
}

}  // namespace dovrel::cli
