// Colour profiles: which colour sequences the terminal understands, how the
// process-wide choice is made, and how a "#RRGGBB" colour is lowered to the
// 256- and 16-colour palettes. Lowering always picks the nearest palette
// entry, so a colour terminal never loses its colours.

#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <optional>

#include "core/hex.hpp"
#include "style/ansi.hpp"
#include "style/profile_internal.hpp"
#include "style/style.hpp"

namespace dovrel::style {
namespace {

// Until SetProfile is called, rendering adds no colour or attribute sequences.
std::atomic<Profile> g_profile{Profile::NoColor};

// "Redmean": a cheap perceptual distance, good enough to pick palette entries.
int Distance(const detail::Rgb& a, const detail::Rgb& b) {
  // Green always weighs 4, while red goes from 2 to about 3 and blue from about 3 to 2 as the mean
  // red rises from 0 to 255. The result is a squared distance, useful only for comparing
  // candidates.
  const int rmean = (a.r + b.r) / 2;
  const int dr = a.r - b.r;
  const int dg = a.g - b.g;
  const int db = a.b - b.b;
  return (((512 + rmean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rmean) * db * db) >> 8);
}

// xterm's default values of the 16 basic colours.
constexpr std::array<detail::Rgb, 16> kAnsi16 = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// The first step is 95 wide and the others 40, which is why CubeIndex treats low values
// separately.
constexpr std::array<int, 6> kCubeLevels = {0, 0x5f, 0x87, 0xaf, 0xd7, 0xff};

// The limits are the midpoints between neighbouring levels: 48 lies past the middle of 0 and 95,
// 115 is the middle of 95 and 135. From there the division steps every 40, so 154 gives 2, 155
// gives 3 and 255 gives 5. Channels must stay within 0..255 for the result to index kCubeLevels.
int CubeIndex(int v) {
  if (v < 48) return 0;
  if (v < 115) return 1;
  return (v - 35) / 40;
}

}  // namespace

namespace detail {

// Exactly seven bytes are accepted, so the short form "#abc" is refused. "#5F87ff" gives 95, 135,
// 255.
std::optional<Rgb> ParseColor(std::string_view hex) {
  if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
  int v[6];
  for (int k = 0; k < 6; ++k) {
    v[k] = HexDigitValue(hex[static_cast<size_t>(k) + 1]);
    if (v[k] < 0) return std::nullopt;
  }
  return Rgb{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

// Compares the nearest cube colour with the nearest grey. For 128, 128, 128 the cube offers 135 on
// each channel, while the ramp has index 12 at level 128, an exact match, so the result is 244. On
// a tie the cube wins: black becomes 16.
int To256(const Rgb& c) {
  const int ri = CubeIndex(c.r);
  const int gi = CubeIndex(c.g);
  const int bi = CubeIndex(c.b);
  const Rgb cube{kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]};
  const int average = (c.r + c.g + c.b) / 3;
  // The ramp ends at index 23, level 238; without the cap an average of 243 or more would give an
  // index past the end of the palette.
  const int gray_index = average > 238 ? 23 : std::max(0, (average - 3) / 10);
  const int gray_level = 8 + 10 * gray_index;
  const Rgb gray{gray_level, gray_level, gray_level};
  if (Distance(c, cube) <= Distance(c, gray)) return 16 + 36 * ri + 6 * gi + bi;
  return 232 + gray_index;
}

int To16(const Rgb& c) {
  int best = 0;
  int best_distance = Distance(c, kAnsi16[0]);
  for (int k = 1; k < 16; ++k) {
    const int d = Distance(c, kAnsi16[static_cast<size_t>(k)]);
    // The strict comparison keeps the lower index when two entries are equally near.
    if (d < best_distance) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

void Sgr::PutInt(int v) {
  const auto res = std::to_chars(buf_ + len_, buf_ + sizeof buf_, v);
  len_ = static_cast<size_t>(res.ptr - buf_);
}

bool AddForeground(Sgr& sgr, std::string_view hex, Profile profile) {
  if (profile == Profile::NoColor) return false;
  const std::optional<Rgb> c = ParseColor(hex);
  if (!c) return false;
  // Opened only once the colour has parsed, so a bad colour leaves `sgr` as it was, with no stray
  // ";" after earlier attributes.
  sgr.Separator();
  switch (profile) {
    case Profile::TrueColor:
      sgr.Put("38;2;");
      sgr.PutInt(c->r);
      sgr.Put(";");
      sgr.PutInt(c->g);
      sgr.Put(";");
      sgr.PutInt(c->b);
      break;
    case Profile::Ansi256:
      sgr.Put("38;5;");
      sgr.PutInt(To256(*c));
      break;
    case Profile::Ansi16: {
      const int index = To16(*c);
      // The first eight colours use codes 30 to 37 and the bright ones 90 to 97: index 1 gives 31,
      // index 9 gives 91.
      sgr.PutInt(index < 8 ? 30 + index : 90 + index - 8);
      break;
    }
    case Profile::NoColor:
      break;
  }
  return true;
}

}  // namespace detail

// The order of the checks decides: output that is no terminal, or a request for no colour, beats
// everything else, and `colorterm` beats `term`, so "truecolor" with "xterm-256color" gives
// TrueColor.
Profile DetectProfile(const Environment& env) {
  if (!env.is_terminal || env.no_color) return Profile::NoColor;
  if (env.colorterm == "truecolor" || env.colorterm == "24bit") return Profile::TrueColor;
  const std::string_view term = env.term;
  if (term == "dumb") return Profile::NoColor;
  if (term.ends_with("256color")) return Profile::Ansi256;
  if (term.empty() && env.native_console) return Profile::TrueColor;
  return Profile::Ansi16;
}

// Relaxed order is enough because the profile is a single value that publishes no other data.
void SetProfile(Profile profile) { g_profile.store(profile, std::memory_order_relaxed); }

Profile CurrentProfile() { return g_profile.load(std::memory_order_relaxed); }

std::string ForegroundSequence(std::string_view hex, Profile profile) {
  detail::Sgr sgr;
  detail::AddForeground(sgr, hex, profile);
  // Copied into a string because Finish returns a view into the local `sgr`.
  return std::string(sgr.Finish());
}

}  // namespace dovrel::style
