// Sound paths, one mixer frame (895,780 master cycles) at a time, in
// microseconds.
//
// Rows: psg (all four channels sounding, and a silent frame).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/sound/sn76489.h"

namespace {

constexpr uint32_t kFrameCycles = 895780;

// ---- psg -------------------------------------------------------------------

int16_t s_psg_filtered[PSG_RING_SAMPLES];
int16_t s_psg_raw[PSG_RING_SAMPLES];

void psg_frame(benchmark::State& state, bool sounding) {
  psg_init();
  if (sounding) {
    const uint8_t writes[] = {0x8E, 0x0F, 0x90,   // tone 0: period $0FE, loud
                              0xA3, 0x05, 0xB4,   // tone 1: period $053
                              0xC9, 0x21, 0xD8,   // tone 2: period $219
                              0xE4, 0xF2};        // white noise, rate 0
    for (uint8_t w : writes) psg_write(w);
  }
  for (auto _ : state) {
    psg_advance(kFrameCycles);
    psg_reset_leftover();
    benchmark::DoNotOptimize(psg_render_pair(s_psg_filtered, s_psg_raw, PSG_RING_SAMPLES));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PsgFrame(benchmark::State& state) { psg_frame(state, true); }
void BM_PsgSilentFrame(benchmark::State& state) { psg_frame(state, false); }

}  // namespace

BENCHMARK(BM_PsgFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsgSilentFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
