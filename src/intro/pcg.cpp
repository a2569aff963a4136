#include "intro/pcg.hpp"

namespace dovrel::intro {
namespace {

struct U128 {
  std::uint64_t hi;
  std::uint64_t lo;
};

// Full 64×64 → 128-bit product from 32-bit halves; written out because not
// every compiler we target has a 128-bit integer type.
U128 Mul64(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

// The 128-bit multiplier and increment of the reference generator.
constexpr std::uint64_t kMulHi = 2549297995355413924ULL;
constexpr std::uint64_t kMulLo = 4865540595714422341ULL;
constexpr std::uint64_t kIncHi = 6364136223846793005ULL;
constexpr std::uint64_t kIncLo = 1442695040888963407ULL;
constexpr std::uint64_t kCheapMul = 0xda942042e4dd58b5ULL;

// "dovrel" in ASCII, first letter in the most significant byte.
constexpr std::uint64_t kProductWord = 0x646f7672656cULL;

}  // namespace

std::uint64_t Pcg::Uint64() {
  // state = state × mul + inc (mod 2^128)
  U128 p = Mul64(lo_, kMulLo);
  p.hi += hi_ * kMulLo + lo_ * kMulHi;
  const std::uint64_t lo = p.lo + kIncLo;
  const std::uint64_t carry = lo < p.lo ? 1 : 0;
  hi_ = p.hi + kIncHi + carry;
  lo_ = lo;

  std::uint64_t x = hi_;
  x ^= x >> 32;
  x *= kCheapMul;
  x ^= x >> 48;
  x *= (lo_ | 1);
  return x;
}

double Pcg::Float64() { return static_cast<double>(Uint64() >> 11) / static_cast<double>(1ULL << 53); }

std::uint64_t Pcg::IntN(std::uint64_t n) {
  if (n == 0) return 0;
  // Lemire's multiply-and-reject: the high half of x × n is uniform once the
  // few low halves that would over-represent some results are redrawn.
  U128 m = Mul64(Uint64(), n);
  if (m.lo < n) {
    const std::uint64_t threshold = (0 - n) % n;
    while (m.lo < threshold) m = Mul64(Uint64(), n);
  }
  return m.hi;
}

Pcg SeededPcg(std::uint64_t now) { return Pcg(now, now ^ kProductWord); }

}  // namespace dovrel::intro
