// Opening a web page in the user's browser: the desktop's launcher is started
// with the address as its only argument (never through a shell) and is not
// waited for. Only http and https addresses are ever handed over, so text
// from outside cannot make the launcher open a local file or run a program.
#pragma once

#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform {

/// True for an "http://" or "https://" address (scheme in any case) with a
/// host, free of spaces, quotes and control characters.
bool IsWebURL(std::string_view url);

/// Starts the browser launcher for `url` without waiting for it. POSIX: the
/// first word of $BROWSER when set, else `xdg-open` (`open` on macOS).
/// Windows: rundll32 url.dll,FileProtocolHandler from the system folder.
/// Error when `url` is not a web address or the launcher could not start.
Result<> OpenBrowser(std::string_view url);

}  // namespace dovrel::platform
