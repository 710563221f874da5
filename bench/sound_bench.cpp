// Sound paths in microseconds: the chips one mixer frame (895,780 master
// cycles) at a time, the audio bridge one second of device output at a time.
//
// Rows: psg (all four channels sounding, and a silent frame); fm (889 samples:
// six four-operator voices keyed, LFO with AM and vibrato, SSG-EG on two
// operators a voice, and a frame with every channel released); frame (both
// chips and the mixer: a busy frame's writes through the queue and
// audio_mixer_drain); bridge (a second of 48 kHz output from a steadily fed
// ring, and one concealment event).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/sound/audio_event.h"
#include "runtime/sound/audio_internal.h"
#include "runtime/sound/fm/fm_chip.h"
#include "runtime/sound/mixer.h"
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

// ---- fm --------------------------------------------------------------------

constexpr size_t kFmFrameSamples = 889;
fm::StereoSample s_fm_out[kFmFrameSamples];

// The busy voices through any writer: a chip, or the queue at stamp 0.
struct FmWriter {
  fm::Chip* chip;
  void write(uint32_t port, uint8_t value) const {
    if (chip) chip->write(port, value);
    else audio_event_push(0, uint8_t(port), value);
  }
};

void fm_reg(const FmWriter& w, int part, uint8_t a, uint8_t d) {
  w.write(uint32_t(part * 2), a);
  w.write(uint32_t(part * 2 + 1), d);
}

void fm_busy(const FmWriter& chip) {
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
  if (keyed) fm_busy(FmWriter{&chip});
  for (auto _ : state) {
    chip.generate(s_fm_out, kFmFrameSamples);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFmFrameSamples));
}

void BM_FmFrame(benchmark::State& state) { fm_frame(state, true); }
void BM_FmSilentFrame(benchmark::State& state) { fm_frame(state, false); }

// ---- frame -------------------------------------------------------------------

int16_t s_mix_fm[2 * 4096];
int16_t s_mix_psg[16384];

// Six busy FM voices and four PSG channels; each frame 300 writes spread over
// it as a sound driver makes them: F-number pairs on every FM channel (200
// events) and PSG tone and volume bytes (100).
void BM_MixerFrame(benchmark::State& state) {
  audio_event_queue_reset();
  audio_mixer_init();
  fm_busy(FmWriter{nullptr});
  const uint8_t psg_voices[] = {0x8E, 0x0F, 0x90, 0xA3, 0x05, 0xB4, 0xC9, 0x21, 0xD8, 0xE4, 0xF2};
  for (uint8_t w : psg_voices) audio_event_push(0, AUDIO_EVENT_PORT_PSG, w);
  size_t fm_n = 0, psg_n = 0;
  audio_mixer_drain(kFrameCycles, s_mix_fm, 4096, &fm_n, s_mix_psg, 16384, &psg_n);
  uint64_t frames = 0, fm_total = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < 50; ++i) {
      const uint32_t stamp = 1000 + i * 17800;
      const int ch = int(i % 6), part = ch / 3, c = ch % 3;
      const uint8_t fnum = uint8_t(0x40 + 0x1D * ch + i);
      audio_event_push(stamp, uint8_t(part * 2), uint8_t(0xA4 + c));
      audio_event_push(stamp, uint8_t(part * 2 + 1), uint8_t(4 << 3 | 2));
      audio_event_push(stamp + 6, uint8_t(part * 2), uint8_t(0xA0 + c));
      audio_event_push(stamp + 6, uint8_t(part * 2 + 1), fnum);
      audio_event_push(stamp + 9, AUDIO_EVENT_PORT_PSG, uint8_t(0x90 | (i % 3) << 5 | (i & 7)));
      audio_event_push(stamp + 12, AUDIO_EVENT_PORT_PSG, uint8_t(0x80 | (i % 3) << 5 | (i & 15)));
    }
    audio_mixer_drain(kFrameCycles, s_mix_fm, 4096, &fm_n, s_mix_psg, 16384, &psg_n);
    if (psg_n != 3732 || fm_n < 888 || fm_n > 889) std::abort();
    ++frames;
    fm_total += fm_n;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["fm_frames"] = double(fm_total) / double(frames ? frames : 1);
}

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
BENCHMARK(BM_FmFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FmSilentFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeConcealEvent)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
