// Ways of cutting a byte string into consecutive pieces, for decoders that
// must not care where the network split their input.
#pragma once

#include <random>
#include <string_view>
#include <vector>

namespace dovrel::client::testing {

/// The whole text; every cut into two pieces; one byte at a time; and twenty
/// seeded random partitions with pieces of 0 to 6 bytes.
inline std::vector<std::vector<std::string_view>> Partitions(std::string_view text) {
  std::vector<std::vector<std::string_view>> all = {{text}};
  for (size_t cut = 0; cut <= text.size(); ++cut) all.push_back({text.substr(0, cut), text.substr(cut)});
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < text.size(); ++i) bytes.push_back(text.substr(i, 1));
  all.push_back(bytes);
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string_view> parts;
    for (size_t i = 0; i < text.size();) {
      size_t n = std::uniform_int_distribution<size_t>(0, 6)(rng);
      parts.push_back(text.substr(i, n));
      i += n;
    }
    all.push_back(parts);
  }
  return all;
}

}  // namespace dovrel::client::testing
