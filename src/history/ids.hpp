// Conversation ids and the bookkeeping that keeps two conversations from
// sharing one. Ids name a second of local time, so two programs started in
// the same second (or one clock going back an hour in autumn) would pick the
// same id. Every id NewID hands out is remembered as "fresh" until its first
// save; a fresh id whose file turns out to exist belongs to someone else, and
// the conversation moves on to the next free second. Internal to history.
#pragma once

#include <string>

namespace dovrel::history {

/// The file of conversation `id` in `folder`.
std::string SessionPath(const std::string& folder, const std::string& id);

/// The id a save of conversation `id` must be written under: `id` itself,
/// unless it is fresh and already taken on disk, or was moved before.
std::string ClaimID(const std::string& folder, const std::string& id);

/// Records that conversation `id` now has its file: later saves replace it.
void MarkSaved(const std::string& id);

}  // namespace dovrel::history
