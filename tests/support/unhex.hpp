// Bytes written as hex digits in a test's table ("0b0b" -> "\x0b\x0b");
// spaces may group them.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::testing {

inline std::string Unhex(std::string_view hex) {
  std::string digits;
  for (const char c : hex) {
    if (c != ' ') digits.push_back(c);
  }
  std::string out;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace dovrel::testing
