// The intro's random source: a permuted congruential generator with 128 bits
// of state and the "double xorshift multiply" output step. It is small, fast
// and reproducible from its two seed words, which lets tests replay an
// animation exactly.
#pragma once

#include <cstdint>

namespace dovrel::intro {

class Pcg {
 public:
  /// `hi` and `lo` are the upper and lower halves of the 128-bit state.
  Pcg(std::uint64_t hi, std::uint64_t lo) : hi_(hi), lo_(lo) {}

  /// The next 64 random bits.
  std::uint64_t Uint64();
  /// A uniform real in [0, 1), with 53 random bits.
  double Float64();
  /// A uniform integer in [0, n); 0 when n is 0. Free of modulo bias.
  std::uint64_t IntN(std::uint64_t n);

 private:
  std::uint64_t hi_;
  std::uint64_t lo_;
};

/// The seed pair of the intro: `now` (nanoseconds since 1970) and `now` XOR
/// the product word "dovrel" packed big-endian into one integer.
Pcg SeededPcg(std::uint64_t now);

}  // namespace dovrel::intro
