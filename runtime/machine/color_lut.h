// Display colour models. The console's 9-bit colours go through a non-linear
// DAC (15-step ramp): normal colours use every second step, shadowed colours
// the lower half, highlighted colours the upper half. The three DAC tables are
// shared by the machine's palette, the renderer and the HD renderer. A
// ColorLut maps finished frames to what a chosen kind of screen would show
// (presentation only; the machine's rows keep the plain DAC colours).
#pragma once

#include <cstdint>

// 9-bit colour index: b * 64 + g * 8 + r (3-bit levels).
enum : int { GENESIS_DAC_NORMAL = 0, GENESIS_DAC_SHADOW = 1, GENESIS_DAC_HIGHLIGHT = 2 };

// A console colour word (CRAM: bits 1-3 red, 5-7 green, 9-11 blue) as the
// 9-bit index of the DAC tables.
inline uint32_t genesis_dac_index(uint16_t word) {
  return (uint32_t)((word >> 9) & 7) * 64 + (uint32_t)((word >> 5) & 7) * 8 + ((word >> 1) & 7);
}

// ARGB tables indexed by the 9-bit colour: normal, shadow, highlight.
extern const uint32_t genesis_dac_colors[3][512];
// For each 8-bit channel value, the nearest normal level 0-7 (ties go low).
extern const uint8_t genesis_dac_inverse8[256];

enum ScreenKind : int {
  SCREEN_KIND_RAW = 0,
  SCREEN_KIND_CRT = 1,
  SCREEN_KIND_TRINITRON = 2,
  SCREEN_KIND_COMPOSITE = 3,
  SCREEN_KIND_LINEAR = 4,
};

struct ColorLut {
  uint32_t table[512];  // ARGB by 9-bit colour
  uint8_t identity;     // 1 for the raw model
};

// 1 and *out for "raw", "crt", "trinitron", "composite", "linear" (exact,
// case-sensitive); 0 and *out untouched for anything else or a null name.
int screen_kind_from_name(const char* name, ScreenKind* out);
// Fills the table for the model; adjust (clamped to 0..1, NaN -> 0) is added
// to the screen models' gamma.
void color_lut_build(ColorLut* lut, ScreenKind kind, double adjust);
// Maps width x height pixels (rows stride pixels apart in both buffers): each
// source pixel's nearest 9-bit colour through the table. Nothing for width <= 0.
void color_lut_map_frame(const ColorLut* lut, const uint32_t* src, uint32_t* dst,
                         int width, int height, int stride);

// 3x3 matrix from linear RGB to CIE XYZ for primaries and white given as
// x, y pairs in the order red, green, blue, white.
void rgb_to_xyz(const double xy[8], double out[3][3]);
// Inverse by cofactors over the determinant (no singularity check).
void mat_inverse(const double m[3][3], double out[3][3]);
