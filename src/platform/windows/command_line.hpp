// Command lines for CreateProcessW, shared by the Windows platform files
// that start programs (browser, editor, programs fed on standard input).
#pragma once

#include <string>
#include <string_view>

namespace dovrel::platform::windows {

/// `arg` written so that the C runtime's command-line parser reads it back as
/// one argument: quoted only when it holds a blank or a quote, backslashes
/// doubled only where they precede a quote.
std::wstring QuoteArgument(std::wstring_view arg);

}  // namespace dovrel::platform::windows
