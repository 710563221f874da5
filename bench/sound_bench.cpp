// Sound paths in microseconds: the chips one mixer frame (895,780 master
// cycles) at a time, the audio bridge one second of device output at a time.
//
// Rows: psg (all four channels sounding, and a silent frame); bridge (a second
// of 48 kHz output from a steadily fed ring, and one concealment event).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/sound/audio_internal.h"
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

// ---- bridge ----------------------------------------------------------------

constexpr int kMixFrame = 3732;   // PSG samples of a mixer frame
constexpr int kDeviceBlock = 1024;

RabConfig bridge_config() {  // the settings audio_init gives the bridge
  RabConfig c;
  rab_config_defaults(&c);
  c.input_rate = 223721.0;
  c.output_rate = 48000.0;
  c.preroll_ms = 200.0;
  return c;
}

// A mixer frame of a chord, already converted as the audio output prepares it.
std::vector<float> prepared_block(uint64_t first) {
  std::vector<float> f(2 * kMixFrame);
  for (int i = 0; i < kMixFrame; ++i) {
    const double t = double(first + uint64_t(i)) / 223721.0;
    f[2 * i] = float(0.3 * std::sin(2 * 3.14159265358979 * 220.0 * t) + 0.2 * std::sin(2 * 3.14159265358979 * 330.0 * t));
    f[2 * i + 1] = f[2 * i];
  }
  return f;
}

// Pushes and pulls interleaved as the two clocks run for `seconds`.
struct Feed {
  double next_push = 0, next_pull = 0;
  std::vector<float> block = prepared_block(0);
  int16_t out[2 * kDeviceBlock];
  void run(RabBridge* b, double seconds, bool feeding) {
    const double end = next_pull + seconds;
    while (next_pull < end) {
      if (feeding && next_push <= next_pull) {
        if (!rab_try_push_prepared(b, block.data(), kMixFrame)) std::abort();
        next_push += kMixFrame / 223721.0;
      } else {
        rab_pull(b, out, kDeviceBlock);
        next_pull += kDeviceBlock / 48000.0;
      }
    }
  }
};

void BM_BridgeSecond(benchmark::State& state) {
  RabConfig c = bridge_config();
  RabBridge b;
  if (rab_init(&b, &c) != 0) std::abort();
  Feed feed;
  feed.run(&b, 20.0, true);  // past the preroll and near the target
  for (auto _ : state) {
    feed.run(&b, 1.0, true);
    benchmark::DoNotOptimize(feed.out[0]);
  }
  state.counters["fill_ms"] = b.stats.fill_ms;
  rab_free(&b);
}

void BM_BridgeConcealEvent(benchmark::State& state) {
  RabConfig c = bridge_config();
  RabBridge b;
  if (rab_init(&b, &c) != 0) std::abort();
  Feed feed;
  feed.run(&b, 2.0, true);
  // Stop feeding; keep the state just before the pull that starts concealing.
  std::vector<float> ring(size_t(b.capacity) * 2);
  RabBridge before;
  do {
    std::memcpy(ring.data(), b.ring, ring.size() * sizeof(float));
    before = b;
    feed.run(&b, 1e-9, false);
  } while (b.stats.conceal_events == 0);
  for (auto _ : state) {
    state.PauseTiming();
    b = before;
    std::memcpy(b.ring, ring.data(), ring.size() * sizeof(float));
    state.ResumeTiming();
    rab_pull(&b, feed.out, kDeviceBlock);  // the search, then 1,024 concealed frames
    benchmark::DoNotOptimize(feed.out[0]);
  }
  if (b.stats.conceal_events != before.stats.conceal_events + 1) std::abort();
  rab_free(&b);
}

}  // namespace

BENCHMARK(BM_PsgFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsgSilentFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeConcealEvent)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
