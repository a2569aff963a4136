/*
 * Checks the block-letter logo both as a drawing and as coloured output. The rows are decoded into
 * code points so that one index is one column, which the geometry checks need. LogoColor picks a
 * cell's colour from its character and column, and RenderLogo must apply those colours without
 * altering the drawing.
 */
#include "ui/logo.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ui_test_support.hpp"

namespace dovrel::ui {
namespace {

// Expects well-formed UTF-8 and doesn't check for truncated characters. For █ (E2 96 88) the lead
// byte gives length 3 and the bits 2; adding six bits from each following byte makes 2588.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += static_cast<size_t>(len);
  }
  return out;
}

TEST(IsShadow, OnlyTheSixDoubleLineCharacters) {
  for (char32_t c : {U'╗', U'╔', U'╝', U'╚', U'║', U'═'}) EXPECT_TRUE(IsShadow(c));
  for (char32_t c : {U'█', U' ', U'─', U'│', U'╭', U'#', U'D'}) EXPECT_FALSE(IsShadow(c));
}

TEST(Logo, SixRowsOfEqualWidthMadeOfFacesShadowsAndBlanks) {
  const auto& rows = Logo();
  ASSERT_EQ(rows.size(), 6u);
  const std::u32string first = Decode(rows[0]);
  EXPECT_GE(first.size(), 6u * 8);
  for (const std::string& row : rows) {
    const std::u32string r = Decode(row);
    EXPECT_EQ(r.size(), first.size());
    for (char32_t c : r) EXPECT_TRUE(c == U'█' || c == U' ' || IsShadow(c)) << row;
  }
  // The bottom row holds shadows and blanks only, since a face there would have no row below for
  // its shadow.
  for (char32_t c : Decode(rows[5])) {
    EXPECT_TRUE(c == U'╚' || c == U'═' || c == U'╝' || c == U' ');
  }
}

TEST(Logo, EveryFaceCastsAShadowAndEveryShadowHasAFace) {
  std::vector<std::u32string> g;
  for (const std::string& row : Logo()) g.push_back(Decode(row));
  // Takes signed positions and answers with a blank outside the drawing, so the neighbour checks
  // can step over an edge. A face in the last row or column therefore fails by itself.
  const auto at = [&](int r, int c) -> char32_t {
    if (r < 0 || r >= 6 || c < 0 || c >= static_cast<int>(g[0].size())) return U' ';
    return g[static_cast<size_t>(r)][static_cast<size_t>(c)];
  };
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < static_cast<int>(g[0].size()); ++c) {
      SCOPED_TRACE(::testing::Message() << "row " << r << " col " << c);
      if (at(r, c) == U'█') {
        EXPECT_NE(at(r + 1, c + 1), U' ');
      }
      if (IsShadow(at(r, c))) {
        // The face that casts a shadow lies diagonally up and left, directly left, or directly
        // above.
        EXPECT_TRUE(at(r - 1, c - 1) == U'█' || at(r, c - 1) == U'█' || at(r - 1, c) == U'█');
      }
    }
  }
}

TEST(LogoColor, GradientAcrossColumnsShadowsDarkened) {
  const Theme dovrel = ThemeByName("dovrel").first;
  EXPECT_EQ(LogoColor(U'█', 0, 50, dovrel), "#00FFA3");
  EXPECT_EQ(LogoColor(U'█', 49, 50, dovrel), "#7B61FF");
  // Shadows keep 55 % of the column's colour: 255 becomes 140 (8C) and 163 becomes 90 (5A).
  EXPECT_EQ(LogoColor(U'═', 0, 50, dovrel), "#008C5A");
  EXPECT_EQ(LogoColor(U'╝', 49, 50, dovrel), "#44358C");
  EXPECT_EQ(LogoColor(U'█', 0, 1, dovrel), "#00FFA3");  // one column: no division by zero
}

class RenderLogoTest : public testing::ProfileTest {};

TEST_F(RenderLogoTest, ColouredRowsMatchTheLogo) {
  Use(style::Profile::TrueColor);
  const Theme dovrel = ThemeByName("dovrel").first;
  const std::string out = RenderLogo(dovrel);
  EXPECT_NE(out.back(), '\n');
  const std::vector<std::string> lines = testing::Lines(out);
  ASSERT_EQ(lines.size(), 6u);
  // With the escapes stripped each row must equal its source, so colouring may not add, drop or
  // trim characters.
  for (size_t r = 0; r < 6; ++r) EXPECT_EQ(testing::StripEscapes(lines[r]), Logo()[r]);
  // First cell in GradStart; the shadow in the logo's last column darkened GradEnd.
  EXPECT_TRUE(lines[0].starts_with(testing::Fg(0, 255, 163) + "█"));
  EXPECT_TRUE(lines[4].ends_with(testing::Fg(0x44, 0x35, 0x8C) + "╗" + std::string(testing::kReset)));
  // Spaces are written plain.
  EXPECT_EQ(lines[5].find("\x1b[38;2;0;255;163m "), std::string::npos);
}

}  // namespace
}  // namespace dovrel::ui
