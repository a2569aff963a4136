// Cards printed into the scroll-back: the frame every card shares and the
// usage card. They show what they are given and fetch nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// Prints `title` and `lines` as a card above the live region.
runtime::Cmd PrintCard(const ui::Styles& s, std::string_view title, const std::vector<std::string>& lines);

/// The usage card of /usage once the record is fetched.
std::string UsageCard(const api::Usage& usage, const ui::Styles& s);

}  // namespace dovrel::repl
