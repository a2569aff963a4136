// Device sign-in and what the account commands and the home flow share:
// the sign-in box with its code, the waiting line with a spinner and the
// time left, polling at the service's pace until approval, expiry, refusal
// or Ctrl+C; the browser hand-off; and the welcome card's account view.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "cli/boot.hpp"
#include "cli/env.hpp"
#include "client/client.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::cli {

/// How often the waiting line is redrawn.
inline constexpr std::chrono::milliseconds kSignInTick{90};

/// No colours, two columns of left margin: indents the sign-in box and the
/// account card.
style::Style Indent();

/// Signs this terminal in. On success the new token pair is in `c` and in
/// its store, and "✓ connected as @handle · PLAN" has been printed. Errors:
/// the service's (start refused, sign-in refused or ended), "login code
/// expired, run dovrel login again", the store's, or the context's own when
/// it ended (the waiting line is erased first).
Result<> DeviceLogin(const Context& ctx, client::Client& c, const Env& e);

/// Hands `url` to the browser; the error of starting it (only web addresses
/// are accepted).
Result<> OpenBrowser(std::string_view url);

/// The welcome card's record: version, configured model and folder always;
/// handle, plan and credits only when `a` is signed in and readable.
ui::Welcome SessionView(bool online, const Env& e, const Account& a);

/// Carriage return and erase-entire-line on standard output.
void ClearLine();

/// Time left as "m:ss" (whole seconds, truncated).
std::string FormatRemaining(std::chrono::duration<double> left);

/// The user code with one space between each two characters.
std::string SpacedCode(std::string_view code);

}  // namespace dovrel::cli
