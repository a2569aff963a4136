// The saved conversations from the shell: `dovrel --sessions [TEXT]` lists
// them, `dovrel -r ID` names the one to go on with.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "history/history.hpp"

namespace dovrel::cli {

/// Prints the saved conversations to `out`, newest first, one a line: id,
/// last update in local time, number of messages, title; with `filter`,
/// only those whose title or messages hold it (any case), a text match
/// followed by its line. Notes (files too large to read) go to `err`.
Result<> RunSessions(std::string_view filter, std::FILE* out, std::FILE* err);

/// The conversation `id_or_prefix` names: an id or an unambiguous start of one.
Result<history::Session> FindSession(std::string_view id_or_prefix);

}  // namespace dovrel::cli
