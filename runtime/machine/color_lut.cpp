// DAC colour tables and the presentation colour models.
#include "runtime/machine/color_lut.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// The DAC's 15-step output ramp. Normal levels use steps 0, 2, .., 14; shadow
// the lower half (steps 0-7), highlight the upper half (steps 7-14).
constexpr uint8_t kRamp[15] = {0, 27, 49, 71, 87, 103, 119, 130, 146, 157, 174, 190, 206, 228, 255};

// Level k (0-7) picks a ramp step by table: level 3 reads step 6 (119) as normal, step 3 (71) as
// shadow and step 10 (174) as highlight. Shadow level 7 and highlight level 0 share step 7, value
// 130.
constexpr uint8_t dac_level(int table, int k) {
  return table == GENESIS_DAC_NORMAL ? kRamp[2 * k] : table == GENESIS_DAC_SHADOW ? kRamp[k] : kRamp[k + 7];
}

// Red is the lowest three bits of the index but the highest colour byte of the ARGB result, so
// normal index 7 gives 0xFFFF0000, pure red.
constexpr uint32_t dac_entry(int table, int i) {
  return 0xFF000000u | uint32_t(dac_level(table, i & 7)) << 16 | uint32_t(dac_level(table, (i >> 3) & 7)) << 8 |
         uint32_t(dac_level(table, (i >> 6) & 7));
}

// Nearest normal level; a tie goes to the lower level.
constexpr uint8_t inverse_entry(int v) {
  // Climbs while v is strictly nearer the next level up. Between levels 49 and 87, v = 68 is 19
  // from both and stays at level 1, while 69 moves on to level 2.
  int k = 0;
  while (k < 7 && (v - kRamp[2 * k]) > (kRamp[2 * (k + 1)] - v)) ++k;
  return uint8_t(k);
}

// Screen models: primaries and white as x, y pairs (red, green, blue, white).
struct ScreenModel {
  double xy[8];
  // Scales linear light after the gamma curve; build_screen caps the product at 1.
  double gain;
  // Black floor in linear light: output is squeezed into lift..1, so black never reaches zero.
  double lift;
  double gamma;
};

// build_screen compares a model's white with these constants exactly, so a model that uses them
// skips the adaptation step.
constexpr double kD65x = 0.3127, kD65y = 0.329;
constexpr ScreenModel kCrt = {{0.63, 0.34, 0.31, 0.595, 0.155, 0.07, kD65x, kD65y}, 0.95, 0.01, 2.4};
constexpr ScreenModel kTrinitron = {{0.625, 0.34, 0.28, 0.595, 0.155, 0.07, kD65x, kD65y}, 1.0, 0.006, 2.4};
constexpr ScreenModel kComposite = {{0.63, 0.34, 0.31, 0.595, 0.155, 0.07, kD65x, kD65y}, 0.92, 0.02, 2.2};
constexpr double kSrgb[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, kD65x, kD65y};
constexpr double kBradford[3][3] = {
    {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
// The D65 white above (Y = 1) multiplied by kBradford. It has to be worked out again if either the
// white point or that matrix changes.
constexpr double kD65Cone[3] = {0.9413791793313069, 1.0404363829787235, 1.089766595744681};

// The product is built in a temporary, so out may be the same array as a or b; adapt_to_d65 relies
// on this.
void mat_mul(const double a[3][3], const double b[3][3], double out[3][3]) {
  double t[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
  std::memcpy(out, t, sizeof t);
}

// Linear light to a rounded 8-bit sRGB value. The negated test also turns NaN into 0. With the CRT
// lift of 0.01, black encodes to 25.
uint8_t srgb_encode(double x) {
  double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
  if (!(e > 0.0)) e = 0.0;
  if (e > 1.0) e = 1.0;
  return uint8_t(e * 255.0 + 0.5);
}

double clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

// Bradford adaptation of a model matrix to D65 when its white differs.
void adapt_to_d65(const double white_xy[2], double m[3][3]) {
  // White as XYZ with Y fixed at 1; the y coordinate must not be zero.
  double w[3] = {white_xy[0] / white_xy[1], 1.0, (1.0 - white_xy[0] - white_xy[1]) / white_xy[1]};
  double cone[3];
  for (int r = 0; r < 3; ++r) cone[r] = kBradford[r][0] * w[0] + kBradford[r][1] * w[1] + kBradford[r][2] * w[2];
  double diag[3][3] = {{kD65Cone[0] / cone[0], 0, 0}, {0, kD65Cone[1] / cone[1], 0}, {0, 0, kD65Cone[2] / cone[2]}};
  double binv[3][3];
  mat_inverse(kBradford, binv);
  double t[3][3];
  // Matrices apply right to left: the model's XYZ goes to cone space, is scaled by the ratio of
  // the whites, and comes back to XYZ.
  mat_mul(diag, kBradford, t);
  mat_mul(binv, t, t);
  mat_mul(t, m, m);
}

// Each level goes through the model's gamma and gain, then from the model's primaries to sRGB's,
// then through lift and sRGB encoding. A larger adjust raises the exponent, which darkens the
// middle levels and leaves levels 0 and 7 alone.
void build_screen(ColorLut* lut, const ScreenModel& model, double adjust) {
  if (!(adjust > 0.0)) adjust = 0.0;  // negative or NaN
  if (adjust > 1.0) adjust = 1.0;
  double gamma = model.gamma + adjust;
  double m_model[3][3], m_srgb[3][3], m_srgb_inv[3][3], combined[3][3];
  rgb_to_xyz(model.xy, m_model);
  if (model.xy[6] != kD65x || model.xy[7] != kD65y) adapt_to_d65(&model.xy[6], m_model);
  rgb_to_xyz(kSrgb, m_srgb);
  mat_inverse(m_srgb, m_srgb_inv);
  mat_mul(m_srgb_inv, m_model, combined);
  double lin[8];
  for (int k = 0; k < 8; ++k) {
    double v = std::pow(k / 7.0, gamma) * model.gain;
    lin[k] = v < 1.0 ? v : 1.0;
  }
  for (int i = 0; i < 512; ++i) {
    double in[3] = {lin[i & 7], lin[(i >> 3) & 7], lin[(i >> 6) & 7]};
    uint8_t ch[3];
    for (int c = 0; c < 3; ++c) {
      // Colours outside the sRGB range come out below 0 or above 1 and are clipped per channel,
      // before the lift is applied.
      double out = clamp01(combined[c][0] * in[0] + combined[c][1] * in[1] + combined[c][2] * in[2]);
      ch[c] = srgb_encode(out * (1.0 - model.lift) + model.lift);
    }
    lut->table[i] = 0xFF000000u | uint32_t(ch[0]) << 16 | uint32_t(ch[1]) << 8 | ch[2];
  }
}

}  // namespace

// Constant tables, expanded at compile time.
#define VASK_E8(f, t, i) f(t, i), f(t, i + 1), f(t, i + 2), f(t, i + 3), f(t, i + 4), f(t, i + 5), f(t, i + 6), f(t, i + 7)
#define VASK_E64(f, t, i)                                                                          \
  VASK_E8(f, t, i), VASK_E8(f, t, i + 8), VASK_E8(f, t, i + 16), VASK_E8(f, t, i + 24), VASK_E8(f, t, i + 32), \
      VASK_E8(f, t, i + 40), VASK_E8(f, t, i + 48), VASK_E8(f, t, i + 56)
#define VASK_E256(f, t, i) VASK_E64(f, t, i), VASK_E64(f, t, i + 64), VASK_E64(f, t, i + 128), VASK_E64(f, t, i + 192)
// Ignores t so that the one-argument inverse_entry fits the f(t, i) form the expansion macros
// call.
#define VASK_INV(t, i) inverse_entry(i)

const uint32_t genesis_dac_colors[3][512] = {
    {VASK_E256(dac_entry, GENESIS_DAC_NORMAL, 0), VASK_E256(dac_entry, GENESIS_DAC_NORMAL, 256)},
    {VASK_E256(dac_entry, GENESIS_DAC_SHADOW, 0), VASK_E256(dac_entry, GENESIS_DAC_SHADOW, 256)},
    {VASK_E256(dac_entry, GENESIS_DAC_HIGHLIGHT, 0), VASK_E256(dac_entry, GENESIS_DAC_HIGHLIGHT, 256)},
};

const uint8_t genesis_dac_inverse8[256] = {VASK_E256(VASK_INV, 0, 0)};

#undef VASK_INV
#undef VASK_E256
#undef VASK_E64
#undef VASK_E8

int screen_kind_from_name(const char* name, ScreenKind* out) {
  // The position in this list is cast straight to ScreenKind, so the order must match the enum's
  // values.
  static const char* const kNames[5] = {"raw", "crt", "trinitron", "composite", "linear"};
  if (!name) return 0;
  for (int k = 0; k < 5; ++k)
    if (std::strcmp(name, kNames[k]) == 0) {
      if (out) *out = ScreenKind(k);
      return 1;
    }
  return 0;
}

void color_lut_build(ColorLut* lut, ScreenKind kind, double adjust) {
  if (!lut) return;
  switch (kind) {
    case SCREEN_KIND_CRT: lut->identity = 0; build_screen(lut, kCrt, adjust); return;
    case SCREEN_KIND_TRINITRON: lut->identity = 0; build_screen(lut, kTrinitron, adjust); return;
    case SCREEN_KIND_COMPOSITE: lut->identity = 0; build_screen(lut, kComposite, adjust); return;
    case SCREEN_KIND_LINEAR: {
      // Evenly spaced levels taken as 2.2-gamma values.
      lut->identity = 0;
      uint8_t ch[8];
      // Decoding with 2.2 and encoding as sRGB keeps the steps nearly even, with 0 and 255 exact
      // at the ends. This model does not use adjust.
      for (int k = 0; k < 8; ++k) ch[k] = srgb_encode(std::pow(k / 7.0, 2.2));
      for (int i = 0; i < 512; ++i)
        lut->table[i] = 0xFF000000u | uint32_t(ch[i & 7]) << 16 | uint32_t(ch[(i >> 3) & 7]) << 8 | ch[(i >> 6) & 7];
      return;
    }
    case SCREEN_KIND_RAW:
    default:
      // Unknown kinds keep the plain DAC colours.
      lut->identity = 1;
      std::memcpy(lut->table, genesis_dac_colors[GENESIS_DAC_NORMAL], sizeof lut->table);
      return;
  }
}

void color_lut_map_frame(const ColorLut* lut, const uint32_t* src, uint32_t* dst, int width, int height,
                         int stride) {
  if (!lut || !src || !dst || width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    // Widened before multiplying so that a large y * stride does not overflow int.
    const uint32_t* s = src + ptrdiff_t(y) * stride;
    uint32_t* d = dst + ptrdiff_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t p = s[x];
      // Blue, the low byte, supplies the top index bits, and source alpha is ignored. Shadow and
      // highlight pixels also snap to normal levels: shadow value 27 is nearer 49 than 0 and
      // becomes level 1.
      unsigned idx = unsigned(genesis_dac_inverse8[p & 0xFF]) << 6 | unsigned(genesis_dac_inverse8[(p >> 8) & 0xFF]) << 3 |
                     genesis_dac_inverse8[(p >> 16) & 0xFF];
      d[x] = lut->table[idx];
    }
  }
}

// The columns of p are the primaries' XYZ at Y = 1. Solving for the three scales that make RGB (1,
// 1, 1) equal the white gives each primary its share of the luminance.
void rgb_to_xyz(const double xy[8], double out[3][3]) {
  double p[3][3];
  for (int c = 0; c < 3; ++c) {
    double x = xy[2 * c], y = xy[2 * c + 1];
    p[0][c] = x / y;
    p[1][c] = 1.0;
    p[2][c] = (1.0 - x - y) / y;
  }
  double w[3] = {xy[6] / xy[7], 1.0, (1.0 - xy[6] - xy[7]) / xy[7]};
  double pinv[3][3];
  mat_inverse(p, pinv);
  double s[3];
  for (int r = 0; r < 3; ++r) s[r] = pinv[r][0] * w[0] + pinv[r][1] * w[1] + pinv[r][2] * w[2];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = p[r][c] * s[c];
}

// The cofactors are stored already transposed, so the division by the determinant finishes the
// inverse. out is written only after m has been fully read.
void mat_inverse(const double m[3][3], double out[3][3]) {
  double c[3][3];
  c[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  c[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  c[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  c[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  c[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  c[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  c[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  c[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  c[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  double det = m[0][0] * c[0][0] + m[0][1] * c[1][0] + m[0][2] * c[2][0];
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) out[r][k] = c[r][k] / det;
}
