// Asking the terminal whether it speaks the kitty keyboard protocol, the
// same way as its background is asked (a query, then a device-attributes
// query every terminal answers, so a terminal that does not know the first
// costs one round trip).
#pragma once

#include <chrono>
#include <string_view>

namespace dovrel::platform {

/// True when the terminal on `input` and `output` answers the protocol's
/// flags query ("ESC [ ? u") within `wait`; false when either is not a
/// terminal or no answer came. The input's mode is restored before returning.
/// Windows: always false.
bool QueryKittyKeyboard(int input, int output, std::chrono::milliseconds wait);

/// True when `answers` hold the flags answer "ESC [ ? <digits> u".
bool HasKittyKeyboardAnswer(std::string_view answers);

}  // namespace dovrel::platform
