/*
 * Fits outside text onto one line by delegating to style::Sanitize.
 */
#include "cli/display.hpp"

#include "style/style.hpp"

namespace dovrel::cli {

std::string OneLine(std::string_view text) { return style::Sanitize(text, false); }

}  // namespace dovrel::cli
