// Rate-adapting bridge: initialisation codes and the values audio_init's
// settings give, overflow and the all-or-nothing prepared push, the start-up
// fade, the fill controller, signals through the resampler (pitch, THD, the
// stop band), rate drift over a simulated minute, and underruns with and
// without concealment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/sound/audio_internal.h"
#include "tests/support/spectrum.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMixRate = 223721.0;
constexpr int kFrameBlock = 3732;  // PSG samples of one mixer frame
constexpr int kDeviceBlock = 1024;

// The settings audio_init gives the bridge.
RabConfig audio_init_config(double device_rate = 48000.0) {
  RabConfig c;
  rab_config_defaults(&c);
  c.input_rate = kMixRate;
  c.output_rate = device_rate;
  c.preroll_ms = 200.0;
  return c;
}

// One input signal, the same on both channels.
using Signal = std::function<double(uint64_t frame)>;

Signal sine(double hz, double amplitude, double rate = kMixRate) {
  return [=](uint64_t n) { return amplitude * std::sin(2 * kPi * hz * double(n) / rate); };
}

void push_block(RabBridge* b, const Signal& sig, int count) {
  std::vector<int16_t> block(2 * size_t(count));
  for (int i = 0; i < count; ++i) {
    const double v = std::nearbyint(sig(b->write_pos + uint64_t(i)) * 32768.0);
    block[2 * i] = block[2 * i + 1] = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  rab_push(b, block.data(), count);
}

// Producer pushing mixer-frame blocks at the input rate and a device pulling
// 1,024-frame blocks at `speed` times the output rate, in simulated time.
struct Session {
  Session(RabBridge* bridge, Signal sig) : b(bridge), signal(std::move(sig)) {}
  RabBridge* b;
  Signal signal;
  double speed = 1.0;
  bool feeding = true;
  double now = 0.0, next_push = 0.0, next_pull = 0.0;
  std::vector<int16_t> out;        // every pulled frame, interleaved
  std::vector<double> pull_fill;   // fill at each pull
  std::vector<double> pull_time;

  void run_until(double t) {
    while (true) {
      const double next = feeding && next_push <= next_pull ? next_push : next_pull;
      if (next > t) break;
      now = next;
      if (feeding && next_push <= next_pull) {
        push_block(b, signal, kFrameBlock);
        next_push += kFrameBlock / b->cfg.input_rate;
      } else {
        const size_t at = out.size();
        out.resize(at + 2 * kDeviceBlock);
        EXPECT_EQ(rab_pull(b, out.data() + at, kDeviceBlock), kDeviceBlock);
        pull_fill.push_back(b->stats.fill_ms);
        pull_time.push_back(now);
        next_pull += kDeviceBlock / (b->cfg.output_rate * speed);
      }
    }
  }
};

std::vector<int16_t> left_of(const std::vector<int16_t>& stereo, size_t from_frame, size_t frames) {
  std::vector<int16_t> l(frames);
  for (size_t i = 0; i < frames; ++i) l[i] = stereo[2 * (from_frame + i)];
  return l;
}

TEST(AudioBridge, InitCodes) {
  struct Row {
    const char* name;
    std::function<void(RabConfig&)> change;
    int code;
  };
  const Row rows[] = {
      {"audio_init's values", [](RabConfig&) {}, 0},
      {"mono", [](RabConfig& c) { c.channels = 1; }, 0},
      {"taps 31", [](RabConfig& c) { c.taps = 31; }, 3},
      {"taps 2", [](RabConfig& c) { c.taps = 2; }, 3},
      {"phases 8", [](RabConfig& c) { c.phases = 8; }, 4},
      {"channels 3", [](RabConfig& c) { c.channels = 3; }, 2},
      {"channels 0", [](RabConfig& c) { c.channels = 0; }, 2},
      {"input rate 0", [](RabConfig& c) { c.input_rate = 0; }, 5},
      {"output rate -1", [](RabConfig& c) { c.output_rate = -1; }, 5},
      {"output rate NaN", [](RabConfig& c) { c.output_rate = std::nan(""); }, 5},
      {"bank beyond the address space",
       [](RabConfig& c) {
         c.taps = INT32_MAX - 1;
         c.phases = INT32_MAX;
       },
       6},
      {"ring beyond the address space", [](RabConfig& c) { c.limit_ms = 1e300; }, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RabConfig c = audio_init_config();
    r.change(c);
    RabBridge b{};
    EXPECT_EQ(rab_init(&b, &c), r.code);
    if (r.code == 0) rab_free(&b);
    EXPECT_EQ(b.bank, nullptr);
  }
  RabConfig c = audio_init_config();
  RabBridge b{};
  EXPECT_EQ(rab_init(nullptr, &c), 1);
  EXPECT_EQ(rab_init(&b, nullptr), 1);
}

TEST(AudioBridge, AudioInitValuesAndReset) {
  RabConfig c = audio_init_config();
  RabBridge b{};
  ASSERT_EQ(rab_init(&b, &c), 0);
  EXPECT_NEAR(b.step, 4.66085, 5e-6);
  EXPECT_EQ(b.capacity, 53727);
  EXPECT_EQ(b.half, 16);
  EXPECT_EQ(b.read_pos, 15.0);
  EXPECT_EQ(b.start_threshold_ms, 200.0);
  for (int p = 0; p < c.phases; ++p) {  // every phase passes 0 Hz at unity gain
    double sum = 0;
    for (int t = 0; t < c.taps; ++t) sum += b.bank[p * c.taps + t];
    ASSERT_NEAR(sum, 1.0, 1e-6) << "phase " << p;
  }

  push_block(&b, sine(500, 0.5), 50000);
  std::vector<int16_t> out(2 * 4096);
  rab_pull(&b, out.data(), 4096);
  ASSERT_EQ(b.started, 1);
  rab_reset(&b);
  EXPECT_EQ(b.write_pos, 0u);
  EXPECT_EQ(b.read_pos, 15.0);
  EXPECT_EQ(b.started, 0);
  EXPECT_EQ(b.gain, 0.0);
  EXPECT_EQ(b.correction, 0.0);
  EXPECT_EQ(b.stats.frames_pushed + b.stats.frames_pulled, 0u);
  for (int64_t i = 0; i < 2 * b.capacity; ++i) ASSERT_EQ(b.ring[i], 0.0f);
  rab_reset(nullptr);
  rab_free(&b);

  RabConfig d;
  rab_config_defaults(&d);
  ASSERT_EQ(rab_init(&b, &d), 0);
  EXPECT_EQ(b.capacity, 7200 + 34);
  EXPECT_EQ(b.step, 1.0);
  EXPECT_EQ(b.start_threshold_ms, 50.0);
  rab_free(&b);
}

TEST(AudioBridge, OverflowAndPreparedPush) {
  RabConfig c = audio_init_config();
  RabBridge b{};
  ASSERT_EQ(rab_init(&b, &c), 0);
  push_block(&b, sine(300, 0.4), 54000);
  EXPECT_EQ(b.stats.overflow_frames, 259u);
  EXPECT_EQ(b.read_pos, 274.0);
  EXPECT_EQ(double(b.write_pos) - b.read_pos, 53726.0);
  EXPECT_EQ(b.stats.frames_pushed, 54000u);

  // A prepared block that does not fit changes nothing.
  const std::vector<float> ring(b.ring, b.ring + 2 * b.capacity);
  const RabStats stats = b.stats;
  const float one[2] = {0.25f, -0.25f};
  EXPECT_EQ(rab_try_push_prepared(&b, one, 1), 0);
  EXPECT_EQ(b.write_pos, 54000u);
  EXPECT_EQ(b.read_pos, 274.0);
  EXPECT_EQ(std::memcmp(&stats, &b.stats, sizeof stats), 0);
  EXPECT_TRUE(std::equal(ring.begin(), ring.end(), b.ring));
  rab_free(&b);

  // One that fits across the ring's end lands in two copies, as rab_push puts
  // the same samples.
  RabBridge p{}, q{};
  ASSERT_EQ(rab_init(&p, &c), 0);
  ASSERT_EQ(rab_init(&q, &c), 0);
  for (RabBridge* x : {&p, &q}) {
    push_block(x, sine(300, 0.4), 53700);
    std::vector<int16_t> out(2 * kDeviceBlock);
    rab_pull(x, out.data(), kDeviceBlock);  // started: makes room
  }
  std::vector<int16_t> block(2 * 4000);
  std::vector<float> prepared(2 * 4000);
  for (size_t i = 0; i < block.size(); ++i) {
    block[i] = int16_t(int((i * 7919) % 65536) - 32768);
    prepared[i] = float(block[i]) / 32768.0f;
  }
  EXPECT_EQ(rab_try_push_prepared(&p, prepared.data(), 4000), 1);
  rab_push(&q, block.data(), 4000);
  EXPECT_EQ(p.write_pos, 57700u);
  EXPECT_EQ(p.stats.frames_pushed, q.stats.frames_pushed);
  EXPECT_TRUE(std::equal(p.ring, p.ring + 2 * p.capacity, q.ring));
  EXPECT_EQ(p.ring[2 * ((53700 + 3999) % p.capacity) + 1], prepared[2 * 3999 + 1]);
  rab_free(&p);
  rab_free(&q);
}

TEST(AudioBridge, SilenceUntilPrerollThenRamp) {
  RabConfig c = audio_init_config();
  RabBridge b{};
  ASSERT_EQ(rab_init(&b, &c), 0);
  const Signal dc = [](uint64_t) { return 0.5; };
  std::vector<int16_t> out(2 * kDeviceBlock);
  for (int frame = 0; frame < 11; ++frame) {  // 183 ms queued
    push_block(&b, dc, kFrameBlock);
    rab_pull(&b, out.data(), 1);
    ASSERT_EQ(out[0], 0);
  }
  push_block(&b, dc, kFrameBlock);  // 200.1 ms: starts
  rab_pull(&b, out.data(), kDeviceBlock);
  EXPECT_EQ(b.started, 1);
  for (int i = 0; i < 144; ++i) EXPECT_NEAR(out[2 * i], 16384.0 * (i + 1) / 144, 0.5 + 16384e-9 * i) << i;
  for (int i = 143; i < kDeviceBlock; ++i) ASSERT_EQ(out[2 * i], 16384) << i;
  rab_free(&b);
}

TEST(AudioBridge, Controller) {
  RabConfig c;
  rab_config_defaults(&c);  // 48,000 Hz both ways: a frame is 1/48 ms
  RabBridge b{};
  ASSERT_EQ(rab_init(&b, &c), 0);
  push_block(&b, sine(440, 0.3, 48000), 15 + 4800);  // 100 ms unread
  const double alpha = 12.0 / (75.0 + 12.0);
  double smoothed = 0;
  for (int n = 1; n <= 80; ++n) {
    rab_pull(&b, nullptr, 0);
    smoothed += alpha * (1.0 - smoothed);
    ASSERT_NEAR(b.stats.fill_ms, 100.0, 1e-9);
    ASSERT_NEAR(b.smoothed_error, smoothed, 1e-12);
    ASSERT_NEAR(b.stats.correction, std::min(n * 9e-5, 0.005), 1e-12) << "pull " << n;
    ASSERT_NEAR(b.step, 1.0 + b.stats.correction, 1e-12);
  }
  // 50.5 ms lies in the dead band: the smoothed error decays toward 0.
  b.read_pos = double(b.write_pos) - 2424;
  for (int n = 0; n < 300; ++n) {
    const double was = b.smoothed_error;
    rab_pull(&b, nullptr, 0);
    ASSERT_NEAR(b.stats.fill_ms, 50.5, 1e-9);
    ASSERT_NEAR(b.smoothed_error, was * (1 - alpha), 1e-15);
  }
  EXPECT_LT(b.smoothed_error, 1e-15);
  EXPECT_LT(b.correction, 1e-12);
  rab_free(&b);
}

// Through the resampler at 223,721 -> 48,000 Hz: an audible tone keeps its
// pitch (shifted by the correction in force) with little distortion; tones
// above the output band are stopped.
TEST(AudioBridge, SignalsThroughTheResampler) {
  struct Row {
    double hz;
    bool passes;
  };
  for (const Row& r : {Row{1000.0, true}, Row{7351.0, true}, Row{70000.0, false}, Row{101000.0, false}}) {
    SCOPED_TRACE(testing::Message() << r.hz << " Hz");
    RabConfig c = audio_init_config();
    RabBridge b{};
    ASSERT_EQ(rab_init(&b, &c), 0);
    Session s{&b, sine(r.hz, 0.5)};
    s.run_until(3.0);
    const size_t frames = s.out.size() / 2, n = 32768;
    ASSERT_GT(frames, n + 48000);
    std::vector<int16_t> left = left_of(s.out, frames - n, n);
    SpectrumResult sp = spectrum_analyse(left.data(), n, 48000.0);
    if (r.passes) {
      const double expected = r.hz * (1 + b.correction);
      EXPECT_NEAR(sp.peak_hz, expected, expected * 2e-5);
      EXPECT_NEAR(sp.peak_amplitude, 16384.0, 16384.0 * 0.01);
      EXPECT_LT(sp.thd, 1e-4);
    } else {
      EXPECT_LT(sp.rms, 16384.0 * 1e-4);
    }
    EXPECT_EQ(b.stats.underrun_frames + b.stats.overflow_frames, 0u);
    rab_free(&b);
  }
}

// The controller is proportional: holding a rate mismatch r needs a correction
// of about -r, so the fill settles target x (1 - r / gain) off the target
// (42.5 ms for a device 0.3 % fast, 57.5 ms for 0.3 % slow), and each push of
// a mixer frame moves it by 16.7 ms. Over a simulated minute the bridge must
// settle there without an underrun, an overflow or a concealment.
TEST(AudioBridge, DeviceRateDrift) {
  RabConfig c = audio_init_config();
  c.preroll_ms = 0;  // start at the target, so both halves settle within the minute
  RabBridge b{};
  ASSERT_EQ(rab_init(&b, &c), 0);
  Session s(&b, sine(440, 0.3));
  struct Half {
    double speed, from, to;
  };
  for (const Half& h : {Half{1.003, 0, 30}, Half{0.997, 30, 60}}) {
    SCOPED_TRACE(testing::Message() << "device speed " << h.speed);
    s.speed = h.speed;
    const double settled = c.target_ms * (1 + (1 / h.speed - 1) / c.gain);
    for (int sec = int(h.from) + 1; sec <= int(h.to); ++sec) {
      const size_t first = s.pull_fill.size();
      s.run_until(sec);
      if (sec <= h.from + 12) continue;  // settling
      double sum = 0, lo = 1e9, hi = -1e9;
      for (size_t k = first; k < s.pull_fill.size(); ++k) {
        sum += s.pull_fill[k];
        lo = std::min(lo, s.pull_fill[k]);
        hi = std::max(hi, s.pull_fill[k]);
      }
      EXPECT_NEAR(sum / double(s.pull_fill.size() - first), settled, 1.5) << "second " << sec;
      EXPECT_GT(lo, settled - 10) << "second " << sec;
      EXPECT_LT(hi, settled + 10) << "second " << sec;
    }
  }
  EXPECT_EQ(b.stats.underrun_frames, 0u);
  EXPECT_EQ(b.stats.overflow_frames, 0u);
  EXPECT_EQ(b.stats.conceal_events, 0u);
  rab_free(&b);
}

// A triangle-wave DC drift plus a tone of period 2,000 input frames: a loop of
// that period wraps onto an older DC level, which only the cross-fade smooths.
double drift_and_tone(uint64_t n) {
  const double t = double(n % 32000) / 16000.0;
  return 0.4 * std::sin(2 * kPi * double(n) / 2000.0) + 0.4 * (t < 1 ? t : 2 - t);
}

size_t largest_step(const std::vector<int16_t>& stereo, size_t from, size_t to) {
  int step = 0;
  for (size_t i = from + 1; i < to; ++i) step = std::max(step, std::abs(stereo[2 * i] - stereo[2 * i - 2]));
  return size_t(step);
}

// When the pushes stop: concealment loops a period found by correlation, with
// its cross-fade, until the fill is back at the target once pushes resume;
// without concealment the output fades out in 3 ms and every frame without
// lookahead counts as an underrun.
TEST(AudioBridge, Underruns) {
  struct Row {
    const char* name;
    int conceal;
    double crossfade_ms;
  };
  for (const Row& r : {Row{"concealment", 1, 4.0}, Row{"concealment without cross-fade", 1, 0.0},
                       Row{"no concealment", 0, 4.0}}) {
    SCOPED_TRACE(r.name);
    RabConfig c = audio_init_config();
    c.conceal = r.conceal;
    c.crossfade_ms = r.crossfade_ms;
    RabBridge b{};
    ASSERT_EQ(rab_init(&b, &c), 0);
    Session s(&b, drift_and_tone);
    s.run_until(1.0);
    const size_t stop = s.out.size() / 2;
    s.feeding = false;
    s.run_until(1.6);
    const size_t frames = s.out.size() / 2;
    const size_t normal_step = largest_step(s.out, stop - 20000, stop);
    if (r.conceal) {
      EXPECT_EQ(b.stats.conceal_events, 1u);
      EXPECT_EQ(b.stats.underrun_frames, 0u);
      EXPECT_GE(b.conceal_period, 1118.0);
      EXPECT_LE(b.conceal_period, 5593.0);
      EXPECT_NEAR(b.conceal_period, 2000.0, 50.0);  // the tone's period, biased by the drift
      const size_t from = frames - b.stats.concealed_frames;
      ASSERT_GT(b.stats.concealed_frames, 10000u);
      const size_t step = largest_step(s.out, from, frames);
      if (r.crossfade_ms > 0)
        EXPECT_LT(step, normal_step * 5 / 4);  // as smooth as the music
      else
        EXPECT_GT(step, normal_step * 3);  // the wrap shows
      // Pushes resume: concealment lasts until the fill is back at 50 ms,
      // then playback goes on from the frame where it stopped.
      const double read_at_underrun = b.read_pos;
      s.feeding = true;
      s.next_push = s.now;
      size_t pulls = s.pull_fill.size();
      uint64_t concealed = b.stats.concealed_frames;
      double t = s.now;
      while (b.conceal_active || s.pull_fill.back() < c.target_ms) {
        ASSERT_EQ(b.read_pos, read_at_underrun);
        ASSERT_LT(t, 2.0);
        concealed = b.stats.concealed_frames;
        pulls = s.pull_fill.size();
        s.run_until(t += 0.001);
      }
      EXPECT_GE(s.pull_fill.back(), c.target_ms);
      s.run_until(t + 0.2);
      EXPECT_GT(s.pull_fill.size(), pulls);
      EXPECT_LE(b.stats.concealed_frames, concealed + kDeviceBlock);
      EXPECT_GT(b.read_pos, read_at_underrun);
      EXPECT_EQ(b.stats.conceal_events, 1u);
    } else {
      EXPECT_EQ(b.stats.conceal_events, 0u);
      const size_t first_underrun = frames - b.stats.underrun_frames;
      ASSERT_GT(b.stats.underrun_frames, 10000u);
      const double last = s.out[2 * (first_underrun - 1)];
      for (size_t k = 0; k < 200; ++k) {
        const double limit = std::fabs(last) * std::max(0.0, 1.0 - double(k + 1) / 144.0) + 1.0;
        ASSERT_LE(std::fabs(double(s.out[2 * (first_underrun + k)])), limit) << k;
      }
      for (size_t k = first_underrun + 144; k < frames; ++k) ASSERT_EQ(s.out[2 * k], 0);
    }
    rab_free(&b);
  }
}

// Concealment needs 2 x half + 4 = 36 frames ever written; with fewer the
// bridge fades out instead.
TEST(AudioBridge, ConcealmentNeedsThirtySixFrames) {
  for (int written : {35, 36}) {
    SCOPED_TRACE(testing::Message() << written << " frames");
    RabConfig c;
    rab_config_defaults(&c);
    c.target_ms = 0.4;  // starts with 20 unread frames at 48,000 Hz
    RabBridge b{};
    ASSERT_EQ(rab_init(&b, &c), 0);
    push_block(&b, sine(1000, 0.5, 48000), written);
    std::vector<int16_t> out(2 * 64);
    rab_pull(&b, out.data(), 64);
    ASSERT_EQ(b.started, 1);
    EXPECT_EQ(b.stats.conceal_events, written < 36 ? 0u : 1u);
    EXPECT_EQ(b.stats.underrun_frames, written < 36 ? 64u - (written - 31) : 0u);
    rab_free(&b);
  }
}

}  // namespace
