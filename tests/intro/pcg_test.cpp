/*
 * Checks the random generator against a second implementation on 128-bit integers, then its
 * seeding and the ranges of Float64 and IntN. The seeds are fixed, so the draws are the same in
 * each run and the coverage checks cannot fail by chance.
 */
#include "intro/pcg.hpp"

#include <gtest/gtest.h>

#include <set>

namespace dovrel::intro {
namespace {

// A second, independent statement of the generator on the compiler's 128-bit
// integers, to check the portable 64-bit arithmetic against.
__extension__ using U128 = unsigned __int128;

struct ReferencePcg {
  U128 state;
  // Advances the state first, modulo 2^128 through unsigned overflow, and then mixes the high half
  // into the output. Setting the lowest bit of lo makes the factor odd, so the last multiplication
  // maps different high halves to different results and can never wipe them out.
  std::uint64_t Next() {
    const U128 mul = (U128{2549297995355413924ULL} << 64) | 4865540595714422341ULL;
    const U128 inc = (U128{6364136223846793005ULL} << 64) | 1442695040888963407ULL;
    state = state * mul + inc;
    auto hi = static_cast<std::uint64_t>(state >> 64);
    const auto lo = static_cast<std::uint64_t>(state);
    hi ^= hi >> 32;
    hi *= 0xda942042e4dd58b5ULL;
    hi ^= hi >> 48;
    return hi * (lo | 1);
  }
};

TEST(Pcg, MatchesWideArithmetic) {
  const std::uint64_t seeds[][2] = {{1, 2}, {0, 0}, {~0ULL, ~0ULL}, {0x0123456789abcdefULL, 42}};
  for (const auto& s : seeds) {
    SCOPED_TRACE(testing::Message() << s[0] << "," << s[1]);
    Pcg p(s[0], s[1]);
    // The first seed is the high half of the state and the second the low half. From {0, 0} the
    // first step leaves just the increment.
    ReferencePcg ref{(U128{s[0]} << 64) | s[1]};
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(p.Uint64(), ref.Next()) << "draw " << k;
  }
}

TEST(Pcg, SeededFromTimeAndProductWord) {
  const std::uint64_t now = 1'700'000'000'123'456'789ULL;
  Pcg a = SeededPcg(now);
  // The time fills one half of the seed and, combined by XOR with a constant, the other, so equal
  // times give equal sequences.
  Pcg b(now, now ^ 0x646f7672656cULL);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(a.Uint64(), b.Uint64());
}

TEST(Pcg, Float64StaysInUnitInterval) {
  Pcg p(7, 9);
  double lo = 1, hi = 0;
  for (int k = 0; k < 100000; ++k) {
    const double x = p.Float64();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  EXPECT_LT(lo, 0.001);
  EXPECT_GT(hi, 0.999);
}

TEST(Pcg, IntNCoversRangeWithoutEscaping) {
  const std::uint64_t bounds[] = {1, 2, 14, 37, 500};
  Pcg p(3, 5);
  for (std::uint64_t n : bounds) {
    SCOPED_TRACE(n);
    std::set<std::uint64_t> seen;
    for (int k = 0; k < 20000; ++k) {
      const std::uint64_t v = p.IntN(n);
      ASSERT_LT(v, n);
      seen.insert(v);
    }
    // Since each draw is below n, n distinct values mean that none was missed. Even for 500 there
    // are 40 draws per value on average.
    EXPECT_EQ(seen.size(), n);
  }
  // A bound of zero has no valid result and gives 0.
  EXPECT_EQ(p.IntN(0), 0u);
}

}  // namespace
}  // namespace dovrel::intro
