// What only the YM2612 glue and its tests need: the scaling and filter pass
// and the audition mix over the FM core's per-sample pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/sound/fm/fm_chip.h"

// One native low-pass, per side (0 left, 1 right): the last scaled input x
// (unclamped) and the last filtered output y.
struct Ym2612Filter {
  int32_t prev[2];
  int32_t out[2];
};

// n frames of chip output to the glue's samples, in one pass: x = trunc(out x
// 195 / 256); raw = x clamped to 16 bits; y = 46,568 y' + 9,484 (x' + x) over
// 65,536, saturated to 16 bits. filtered and raw receive n interleaved frames.
void ym2612_scale_filter(const fm::StereoSample* out, size_t n, Ym2612Filter* filter, int16_t* filtered,
                         int16_t* raw);

// n samples of the full mix and of the mix of the channels in mask (bits 0-5
// FM channels 1-6, bit 6 the DAC): one clock step serves both. An unselected
// channel, and a side its pan bit gates off, adds what a silent channel adds.
// With mask 127 `full` equals what Chip::generate gives.
void generate_audition(fm::Chip& chip, fm::StereoSample* full, fm::StereoSample* selected, size_t n, uint32_t mask);
