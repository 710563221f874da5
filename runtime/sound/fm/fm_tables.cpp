// FM chip tables, computed once from the chip's documented formulas: the
// quarter-wave log-sine and exponent tables of the operator, the envelope
// increment patterns and counter shifts, and the DT1 detune table.
#include <cmath>
#include <mutex>

#include "runtime/sound/fm/fm_internal.h"

namespace fm {

uint16_t g_logsin[256];
uint16_t g_exp[256];
uint16_t g_sin[1024];
int16_t g_pow[2 * kNegative];
uint8_t g_eg_inc[64][8];
uint8_t g_eg_shift[64];
uint16_t g_eg_mask[64];
int32_t g_pm_scale[8];

// The documented LFO rates, 3.98, 5.56, 6.02, 6.37, 6.88, 9.63, 48.1 and 72.2 Hz
// at an 8 MHz chip clock (55,556 Hz samples), are 128 steps of these many samples.
const uint8_t kLfoPeriod[8] = {109, 78, 72, 68, 63, 45, 9, 6};

// DT1 1-3 by key code 0-31, in phase-step units (one unit is 0.053 Hz at an
// 8 MHz chip clock); DT1 4-7 are the same values subtracted.
const uint8_t kDetune[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

namespace {

void build() {
  const double pi = 3.14159265358979323846;
  // Documented peak vibrato by FMS, in cents.
  static const double cents[8] = {0, 3.4, 6.7, 10, 14, 20, 40, 80};
  for (int i = 0; i < 8; ++i)
    g_pm_scale[i] = int32_t(std::lround((std::exp2(cents[i] / 1200.0) - 1.0) * 1048576.0 / 7.0));
  for (int i = 0; i < 256; ++i) {
    g_logsin[i] = uint16_t(std::lround(-std::log2(std::sin((i + 0.5) * pi / 512.0)) * 256.0));
    g_exp[i] = uint16_t(std::lround((std::exp2(i / 256.0) - 1.0) * 1024.0));
  }
  for (uint32_t p = 0; p < 1024; ++p) {
    uint32_t i = (p & 0x100) ? ~p & 0xFF : p & 0xFF;
    g_sin[p] = uint16_t(g_logsin[i] + ((p & 0x200) ? kNegative : 0));
  }
  for (uint32_t t = 0; t < kNegative; ++t) {
    int32_t mag = t >> 8 >= 13 ? 0 : int32_t(((g_exp[~t & 0xFF] | 0x400u) << 2) >> (t >> 8));
    g_pow[t] = int16_t(mag);
    g_pow[kNegative + t] = int16_t(-mag);
  }
  // Rates below 48 step by 0 or 1 in one of four patterns (by the rate's low two
  // bits) and halve their step frequency every four rates; from 48 the step is
  // taken every tick and the increment doubles every four rates, up to 8.
  static const uint8_t low[4][8] = {{0, 1, 0, 1, 0, 1, 0, 1},
                                    {0, 1, 0, 1, 1, 1, 0, 1},
                                    {0, 1, 1, 1, 0, 1, 1, 1},
                                    {0, 1, 1, 1, 1, 1, 1, 1}};
  static const uint8_t high[4][8] = {{1, 1, 1, 1, 1, 1, 1, 1},
                                     {1, 1, 1, 2, 1, 1, 1, 2},
                                     {1, 2, 1, 2, 1, 2, 1, 2},
                                     {1, 2, 2, 2, 1, 2, 2, 2}};
  for (int r = 0; r < 64; ++r) {
    g_eg_shift[r] = uint8_t(r < 48 ? 11 - r / 4 : 0);
    g_eg_mask[r] = uint16_t((1u << g_eg_shift[r]) - 1);
    for (int k = 0; k < 8; ++k) {
      uint8_t v;
      if (r < 2)
        v = 0;  // rates 0 and 1 never move
      else if (r < 4)
        v = low[0][k];  // rates 2 and 3 step like rate 4
      else if (r < 48)
        v = low[r & 3][k];
      else if (r < 60)
        v = uint8_t(high[r & 3][k] << ((r - 48) / 4));
      else
        v = 8;
      g_eg_inc[r][k] = v;
    }
  }
}

}  // namespace

void init_tables() {
  static std::once_flag once;
  std::call_once(once, build);
}

}  // namespace fm
