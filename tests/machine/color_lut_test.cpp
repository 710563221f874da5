// DAC tables and display colour models: the numeric edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/machine/color_lut.h"

namespace {

// The cast keeps just the low eight bits after the shift, so no mask is needed: shift 16 gives
// red, 8 green and 0 blue.
uint8_t ch(uint32_t argb, int shift) { return uint8_t(argb >> shift); }

// The default adjust of -1.0 lies below the accepted range and counts as 0, as the clamping test
// below checks for the CRT model.
ColorLut build(ScreenKind kind, double adjust = -1.0) {
  ColorLut lut{};
  color_lut_build(&lut, kind, adjust);
  return lut;
}

TEST(DacTables, LevelsOfEachTable) {
  const int normal[8] = {0, 49, 87, 119, 146, 174, 206, 255};
  const int shadow[8] = {0, 27, 49, 71, 87, 103, 119, 130};
  const int highlight[8] = {130, 146, 157, 174, 190, 206, 228, 255};
  const int* levels[3] = {normal, shadow, highlight};
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 8; ++k) {
      // Red k, green 7 - k, blue k: the channels come from their own levels.
      int i = k * 64 + (7 - k) * 8 + k;
      // The index holds red in bits 0 to 2, green in bits 3 to 5 and blue in bits 6 to 8. For k =
      // 2 it is 2 * 64 + 5 * 8 + 2 = 170, which in the normal table is red 87, green 174, blue 87.
      uint32_t e = genesis_dac_colors[t][i];
      EXPECT_EQ(e >> 24, 0xFFu);
      EXPECT_EQ(ch(e, 16), levels[t][k]) << "table " << t << " k " << k;
      EXPECT_EQ(ch(e, 8), levels[t][7 - k]);
      EXPECT_EQ(ch(e, 0), levels[t][k]);
    }
}

TEST(DacTables, InverseBoundariesAndTies) {
  // First value mapped to levels 1..7.
  const int bounds[7] = {25, 69, 104, 133, 161, 191, 231};
  // Each boundary lies just past the midpoint of two normal levels, and an exact tie goes to the
  // lower one. Levels 49 and 87 meet at 68, so 68 still maps to level 1 and 69 is the first value
  // of level 2.
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(genesis_dac_inverse8[bounds[k] - 1], k) << bounds[k];
    EXPECT_EQ(genesis_dac_inverse8[bounds[k]], k + 1) << bounds[k];
  }
  EXPECT_EQ(genesis_dac_inverse8[0], 0);
  EXPECT_EQ(genesis_dac_inverse8[255], 7);
}

TEST(ScreenKindName, ExactNamesOnly) {
  struct Case { const char* name; int ok; ScreenKind kind; };
  const Case cases[] = {
      {"raw", 1, SCREEN_KIND_RAW},        {"crt", 1, SCREEN_KIND_CRT},
      {"trinitron", 1, SCREEN_KIND_TRINITRON}, {"composite", 1, SCREEN_KIND_COMPOSITE},
      {"linear", 1, SCREEN_KIND_LINEAR},  {"RAW", 0, SCREEN_KIND_LINEAR},
      {"CRT", 0, SCREEN_KIND_LINEAR},     {"crt ", 0, SCREEN_KIND_LINEAR},
      {"", 0, SCREEN_KIND_LINEAR},        {nullptr, 0, SCREEN_KIND_LINEAR},
  };
  for (const Case& c : cases) {
    // Starting from LINEAR gives the refused names a known value to leave in place, which is why
    // their rows list that kind.
    ScreenKind k = SCREEN_KIND_LINEAR;
    EXPECT_EQ(screen_kind_from_name(c.name, &k), c.ok) << (c.name ? c.name : "(null)");
    EXPECT_EQ(k, c.kind) << "an unknown name leaves the kind untouched";
  }
}

TEST(ColorLut, RawIsTheNormalDacTable) {
  ColorLut lut = build(SCREEN_KIND_RAW);
  EXPECT_EQ(lut.identity, 1);
  EXPECT_EQ(lut.table[0], 0xFF000000u);
  EXPECT_EQ(lut.table[511], 0xFFFFFFFFu);
  EXPECT_EQ(lut.table[7], 0xFFFF0000u);
  // Since 73 = 64 + 8 + 1, index 73 * k has level k in all three channels. Index 73 is therefore
  // the grey of level 1, and 49 is 0x31.
  EXPECT_EQ(lut.table[73], 0xFF313131u);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(lut.table[i], genesis_dac_colors[0][i]) << i;
}

TEST(ColorLut, ScreenModelsBlackAndWhite) {
  struct Case { ScreenKind kind; int black; int white; };
  const Case cases[] = {
      {SCREEN_KIND_CRT, 25, 249}, {SCREEN_KIND_TRINITRON, 18, 255}, {SCREEN_KIND_COMPOSITE, 39, 246}};
  for (const Case& c : cases) {
    ColorLut lut = build(c.kind);
    EXPECT_EQ(lut.identity, 0);
    // Black and white have to stay neutral, so the one expected value is checked in blue, green
    // and red alike.
    for (int s = 0; s < 24; s += 8) {
      EXPECT_EQ(ch(lut.table[0], s), c.black) << "kind " << c.kind;
      EXPECT_EQ(ch(lut.table[511], s), c.white) << "kind " << c.kind;
    }
    EXPECT_EQ(lut.table[0] >> 24, 0xFFu);
  }
}

TEST(ColorLut, AdjustIsClampedAndNanIsZero) {
  ColorLut base = build(SCREEN_KIND_CRT, 0.0);
  // NaN compares false with everything, so a clamp made of plain comparisons can miss it; it gets
  // its own case beside the negative values.
  for (double adj : {-1.0, -0.5, std::nan("")}) {
    ColorLut l = build(SCREEN_KIND_CRT, adj);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(l.table[i], base.table[i]) << adj;
  }
  ColorLut one = build(SCREEN_KIND_CRT, 1.0), big = build(SCREEN_KIND_CRT, 5.0);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(one.table[i], big.table[i]);
  // A larger gamma darkens the mid greys.
  EXPECT_LT(ch(one.table[73 * 4], 16), ch(base.table[73 * 4], 16));
}

TEST(ColorLut, LinearLevels) {
  ColorLut lut = build(SCREEN_KIND_LINEAR);
  EXPECT_EQ(lut.identity, 0);
  const int expect[8] = {0, 31, 71, 110, 147, 184, 220, 255};
  // Each index raises one channel and leaves the other two at level 0, so a mix-up of the channel
  // order would read 0 instead of the level.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(ch(lut.table[k], 16), expect[k]) << k;
    EXPECT_EQ(ch(lut.table[k * 8], 8), expect[k]) << k;
    EXPECT_EQ(ch(lut.table[k * 64], 0), expect[k]) << k;
  }
}

TEST(ColorMatrices, CombinedMatrixMatchesReference) {
  const double crt[8] = {0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329};
  const double srgb[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.329};
  double m_crt[3][3], m_srgb[3][3], inv[3][3];
  rgb_to_xyz(crt, m_crt);
  rgb_to_xyz(srgb, m_srgb);
  mat_inverse(m_srgb, inv);
  // Both sets of primaries share one white point, so white must stay white and each row adds up to
  // 1: 0.9395 + 0.0502 + 0.0103 = 1.0.
  const double ref[3][3] = {{0.9395, 0.0502, 0.0103}, {0.0178, 0.9658, 0.0164}, {-0.0016, -0.0044, 1.0060}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double v = inv[r][0] * m_crt[0][c] + inv[r][1] * m_crt[1][c] + inv[r][2] * m_crt[2][c];
      EXPECT_NEAR(v, ref[r][c], 6e-4) << r << "," << c;
    }
  // White maps to Y = 1.
  EXPECT_NEAR(m_srgb[1][0] + m_srgb[1][1] + m_srgb[1][2], 1.0, 1e-12);
}

TEST(ColorLutMapFrame, RawRoundTripAndShadowLevels) {
  ColorLut raw = build(SCREEN_KIND_RAW);
  const int w = 5, h = 3, stride = 8;
  // The two fills differ, so a gap pixel copied from the source would show up as 0x12345678 in the
  // destination.
  std::vector<uint32_t> src(stride * h, 0x12345678u), dst(stride * h, 0xDEADBEEFu);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[y * stride + x] = genesis_dac_colors[0][(y * 97 + x * 131) & 511];
  color_lut_map_frame(&raw, src.data(), dst.data(), w, h, stride);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) EXPECT_EQ(dst[y * stride + x], src[y * stride + x]);
    for (int x = w; x < stride; ++x) EXPECT_EQ(dst[y * stride + x], 0xDEADBEEFu) << "stride gap untouched";
  }
  // Shadow levels 27 and 130 map as normal levels 1 and 3.
  uint32_t px[2] = {0xFF1B1B1Bu, 0xFF828282u}, out[2] = {};
  // 0x1B is 27, at or above the boundary 25 and below 69, so level 1; 0x82 is 130, between 104 and
  // 133, so level 3. The identity table thus still snaps colours to DAC levels instead of copying
  // them.
  color_lut_map_frame(&raw, px, out, 2, 1, 2);
  EXPECT_EQ(out[0], raw.table[1 * 73]);
  EXPECT_EQ(out[1], raw.table[3 * 73]);
  // Width 0 does nothing.
  out[0] = 7;
  color_lut_map_frame(&raw, px, out, 0, 1, 2);
  EXPECT_EQ(out[0], 7u);
}

}  // namespace
