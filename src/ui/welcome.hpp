// The welcome card printed before the chat screen opens, and the small
// formatters other screens share: the credits gauge, compact numbers and
// shortened folder paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/styles.hpp"

namespace dovrel::ui {

/// What the welcome card shows. The account fields stay empty/zero when the
/// account could not be read; an empty `Handle` means "not signed in".
struct Welcome {
  std::string version;  // without the "v"
  std::string handle;
  std::string plan;
  std::string model;
  std::string cwd;
  std::int64_t credits_used = 0;
  std::int64_t credits_total = 0;
  bool online = false;  // the service answered the start-up uplink check
  int width = 0;        // the terminal's columns, when known: longer values are cut to fit
};

/// The card, a blank line, the question and the key hints, centred on the
/// widest of them (not centred in the terminal). Texts that came from the
/// service or the file system are shown with their control characters
/// neutralised. With a `Width`, the operator, model and folder are cut
/// (the folder from its start) so that the card fits in it.
std::string WelcomeCard(const Styles& s, const Welcome& w);

/// The bordered card of WelcomeCard alone, without the chat screen's
/// question and key hints: what the account command shows.
std::string AccountCard(const Styles& s, const Welcome& w);

/// A gauge of `width` cells filled in proportion used/total (Success below
/// 80 %, Warning from 80 %, Error when full), then "used / total" in compact
/// form. A muted "—" when total ≤ 0. Styles without gauge cells (plain
/// mode) show the numbers alone.
std::string CreditsBar(std::int64_t used, std::int64_t total, int width, const Styles& s);

/// 999 → "999", 12345 → "12.3k", 2000000 → "2M"; ties of the tenths round to
/// even, and 999999 is "1000k". Negative numbers stay plain.
std::string Compact(std::int64_t n);

/// `path` with the home folder written "~", cut to at most `max` characters
/// (code points) by keeping its end behind a leading "…".
std::string ShortPath(std::string_view path, int max);
/// As above with the home folder given (nullopt: unknown).
std::string ShortPath(std::string_view path, int max, std::optional<std::string_view> home);

}  // namespace dovrel::ui
