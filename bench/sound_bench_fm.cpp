// FM chip, one mixer frame (889 samples at 53,267 Hz) at a time, in
// microseconds; items are samples.
//
// Rows: fm (six four-operator voices keyed, LFO with AM and vibrato, SSG-EG on
// two operators a voice), and a frame with every channel released (skipped).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/sound/fm/fm_chip.h"

namespace {

constexpr size_t kFrameSamples = 889;

// ---- fm --------------------------------------------------------------------

fm::StereoSample s_fm_out[kFrameSamples];

void fm_reg(fm::Chip& chip, int part, uint8_t a, uint8_t d) {
  chip.write(uint32_t(part * 2), a);
  chip.write(uint32_t(part * 2 + 1), d);
}

void fm_busy(fm::Chip& chip) {
  fm_reg(chip, 0, 0x22, 0x0B);  // LFO rate 3
  for (int ch = 0; ch < 6; ++ch) {
    const int part = ch / 3, c = ch % 3;
    for (int slot = 0; slot < 4; ++slot) {
      const uint8_t o = uint8_t(slot * 4 + c);
      fm_reg(chip, part, uint8_t(0x30 + o), uint8_t(slot << 4 | (slot + 1)));
      fm_reg(chip, part, uint8_t(0x40 + o), uint8_t(slot == 3 ? 4 : 20 + 4 * slot));
      fm_reg(chip, part, uint8_t(0x50 + o), 0x5F);
      fm_reg(chip, part, uint8_t(0x60 + o), 0x85);
      fm_reg(chip, part, uint8_t(0x70 + o), 0x02);
      fm_reg(chip, part, uint8_t(0x80 + o), 0xF6);
      fm_reg(chip, part, uint8_t(0x90 + o), slot < 2 ? uint8_t(0x08 + 2 * slot) : 0);
    }
    fm_reg(chip, part, uint8_t(0xB0 + c), uint8_t(5 << 3 | ch));
    fm_reg(chip, part, uint8_t(0xB4 + c), uint8_t(0xC0 | 2 << 4 | 3));
    fm_reg(chip, part, uint8_t(0xA4 + c), uint8_t(4 << 3 | 2));
    fm_reg(chip, part, uint8_t(0xA0 + c), uint8_t(0x40 + 0x1D * ch));
    fm_reg(chip, 0, 0x28, uint8_t(0xF0 | (ch < 3 ? ch : ch + 1)));
  }
}

void fm_frame(benchmark::State& state, bool keyed) {
  fm::Chip chip(fm::Variant::ym2612);
  if (keyed) fm_busy(chip);
  for (auto _ : state) {
    chip.generate(s_fm_out, kFrameSamples);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFrameSamples));
}

void BM_FmFrame(benchmark::State& state) { fm_frame(state, true); }
void BM_FmSilentFrame(benchmark::State& state) { fm_frame(state, false); }

}  // namespace

BENCHMARK(BM_FmFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FmSilentFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
