// The enhanced FM path on its own: the switches and the ARMED line, disarmed
// no-ops, generation against a twin core with the path's filter, every
// algorithm's samples the same as the native core's, the full ring
// that drops the surplus unclocked, verification of k = min(n, unread) frames
// with the ring emptied every call, a voice through calibration (gain 4),
// substitution (truncated, clamped) and degradation with its line, and the
// native restores the enhanced core follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/sound/fm/fm_chip.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/fm_shadow_internal.h"
#include "runtime/sound/ym2612.h"

namespace {

constexpr uint32_t kCycles = FM_SHADOW_CYCLES_PER_FRAME;

void set(const char* name, const char* value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

// fm_shadow_init under the two switches; what it printed.
std::string init(const char* shadow, const char* ladder, int* armed = nullptr) {
  set("GENESIS_AUDIO_SHADOW", shadow);
  set("GENESIS_FM_LADDER", ladder);
  ::testing::internal::CaptureStderr();
  const int r = fm_shadow_init();
  if (armed) *armed = r;
  return ::testing::internal::GetCapturedStderr();
}

std::vector<uint8_t> core_image() {
  std::vector<uint8_t> b(fm_shadow_save_core(nullptr, 0));
  fm_shadow_save_core(b.data(), b.size());
  return b;
}

std::vector<uint8_t> chip_image(const fm::Chip& chip) {
  std::vector<uint8_t> b(fm::Chip::state_size());
  chip.save_state(b.data(), b.size());
  return b;
}

std::vector<uint8_t> verifier_bytes() {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(fm_shadow_verifier());
  return std::vector<uint8_t>(p, p + sizeof(ShadowVerifier));
}

// The enhanced frames of the verifications, through the tap.
std::vector<float> s_tapped;
void tap(const float* frames, size_t count, void*) { s_tapped.assign(frames, frames + 2 * count); }

// A twin of the enhanced core with the path's filter, the oracle of what the
// ring must hold.
struct Twin {
  fm::Chip chip{fm::Variant::ym2612};
  int32_t y[2] = {0, 0};
  std::vector<float> frames(size_t n) {
    std::vector<fm::StereoSample> out(n);
    chip.generate(out.data(), n);
    std::vector<float> f(2 * n);
    for (size_t i = 0; i < n; ++i) {
      const int32_t x[2] = {out[i].left * 195 / 256, out[i].right * 195 / 256};
      for (int s = 0; s < 2; ++s) {
        y[s] = int32_t((6554 * int64_t(y[s]) + 58982 * int64_t(x[s])) / 65536);
        f[2 * i + s] = float(y[s]);
      }
    }
    return f;
  }
};

// One-operator voices (algorithm 7, TL 0, AR 31) at one pitch on the first
// `channels` channels, keyed on: written to the enhanced path, the twin and
// the native glue alike.
void voice(int channels, Twin* twin, bool native = false) {
  auto reg = [&](int part, uint8_t a, uint8_t d) {
    const uint8_t writes[2][2] = {{uint8_t(2 * part), a}, {uint8_t(2 * part + 1), d}};
    for (const auto& w : writes) {
      fm_shadow_write(w[0], w[1]);
      if (twin) twin->chip.write(w[0], w[1]);
      if (native) ym2612_write(w[0], w[1]);
    }
  };
  for (int ch = 0; ch < channels; ++ch) {
    const int part = ch / 3, c = ch % 3;
    for (uint8_t slot : {0, 4, 8, 12}) {
      reg(part, uint8_t(0x30 + slot + c), 0x01);
      reg(part, uint8_t(0x40 + slot + c), slot == 0 ? 0 : 127);
      reg(part, uint8_t(0x50 + slot + c), 0x1F);
      reg(part, uint8_t(0x80 + slot + c), 0x0F);
    }
    reg(part, uint8_t(0xB0 + c), 7);
    reg(part, uint8_t(0xB4 + c), 0xC0);
    reg(part, uint8_t(0xA4 + c), 0x22);
    reg(part, uint8_t(0xA0 + c), 0x69);
    reg(0, 0x28, uint8_t(0x10 | (ch < 3 ? ch : ch + 1)));
  }
}

class FmShadow : public ::testing::Test {
 protected:
  void SetUp() override {
    init("1", nullptr);
    s_tapped.clear();
    fm_shadow_set_tap(tap, nullptr);
  }
  void TearDown() override {
    fm_shadow_set_tap(nullptr, nullptr);
    init(nullptr, nullptr);
  }
};

}  // namespace

TEST(FmShadowSwitches, ArmingAndTheCore) {
  const std::string ladder =
      "[AUDIO-SHADOW] FM shadow ARMED (DAC=ym2612 (authentic ladder)). Canon FM remains authoritative + oracle; "
      "substitution only after a proven window.\n";
  const std::string ladder_free =
      "[AUDIO-SHADOW] FM shadow ARMED (DAC=ym3438 ladder-free). Canon FM remains authoritative + oracle; "
      "substitution only after a proven window.\n";
  struct {
    const char *shadow, *ladder;
    int armed;
    const std::string* line;
    int ladder_free;
  } cases[] = {
      {nullptr, nullptr, 0, nullptr, 0}, {"0", nullptr, 0, nullptr, 0},     {"", "off", 0, nullptr, 0},
      {"0x", "off", 0, nullptr, 0},      {"1", nullptr, 1, &ladder, 0},     {"yes", "on", 1, &ladder, 0},
      {"1", "off", 1, &ladder_free, 1},  {"2", "OFF", 1, &ladder, 0},       {"1", "off ", 1, &ladder, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shadow ? c.shadow : "(unset)") + " / " + (c.ladder ? c.ladder : "(unset)"));
    int armed = -1;
    const std::string out = init(c.shadow, c.ladder, &armed);
    EXPECT_EQ(armed, c.armed);
    EXPECT_EQ(fm_shadow_enabled(), c.armed);
    EXPECT_EQ(out, c.line ? *c.line : "");
    if (c.armed) {
      EXPECT_EQ(fm_shadow_ladder_free(), c.ladder_free);
    }
    EXPECT_EQ(fm_shadow_active(), 0);
  }
  init(nullptr, nullptr);
}

TEST(FmShadowSwitches, DisarmedTouchesNothing) {
  init("1", nullptr);
  fm_shadow_advance(10 * kCycles);
  init("0", nullptr);
  const std::vector<uint8_t> image = core_image();
  fm_shadow_write(0, 0x28);
  fm_shadow_write(1, 0xF0);
  fm_shadow_advance(100 * kCycles);
  fm_shadow_reset();
  EXPECT_EQ(core_image(), image);
  int16_t block[8] = {1, -2, 3, -4, 5, -6, 7, -8};
  const std::vector<int16_t> before(block, block + 8);
  fm_shadow_verify_and_substitute(block, 4);
  EXPECT_EQ(std::vector<int16_t>(block, block + 8), before);
  EXPECT_EQ(fm_shadow_active(), 0);
  // A native restore leaves the disarmed core alone.
  ym2612_init();
  std::vector<uint8_t> section(ym2612_rb_save(nullptr, 0));
  ym2612_rb_save(section.data(), section.size());
  ASSERT_EQ(ym2612_rb_load(section.data(), section.size()), 1);
  EXPECT_EQ(core_image(), image);
}

// One frame per 1,008 master cycles, the rest carried; each side filtered.
TEST_F(FmShadow, GenerationMatchesTheTwin) {
  Twin twin;
  voice(2, &twin);
  fm_shadow_write(4, 0x9F);  // not an FM port
  EXPECT_EQ(core_image(), chip_image(twin.chip));
  std::vector<float> want;
  const uint32_t steps[] = {5 * kCycles + 500, 508, 0, kCycles - 1, 1, 700 * kCycles + 3};
  size_t frames = 0;
  uint32_t accumulator = 0;
  for (uint32_t s : steps) {
    fm_shadow_advance(s);
    const uint64_t total = uint64_t(accumulator) + s;
    accumulator = uint32_t(total % kCycles);
    frames += size_t(total / kCycles);
    EXPECT_EQ(fm_shadow_unread(), frames);
    EXPECT_EQ(fm_shadow_accumulator(), accumulator);
  }
  const std::vector<float> expected = twin.frames(frames);
  std::vector<int16_t> block(2 * frames);
  fm_shadow_verify_and_substitute(block.data(), frames);
  ASSERT_EQ(s_tapped.size(), expected.size());
  EXPECT_EQ(s_tapped, expected);
  int32_t l = 0, r = 0;
  fm_shadow_filter(&l, &r);
  EXPECT_EQ(float(l), expected[expected.size() - 2]);
  EXPECT_EQ(float(r), expected.back());
  double peak = 0;
  for (float v : expected) peak = std::fmax(peak, std::fabs(v));
  EXPECT_GT(peak, 5000);  // the voices sound
}

TEST_F(FmShadow, FullRingDropsTheSurplusUnclocked) {
  Twin twin;
  voice(1, &twin);
  fm_shadow_advance(9000 * kCycles + 7);
  EXPECT_EQ(fm_shadow_unread(), size_t(FM_SHADOW_RING_FRAMES));
  EXPECT_EQ(fm_shadow_accumulator(), 7u);
  twin.frames(FM_SHADOW_RING_FRAMES);
  EXPECT_EQ(core_image(), chip_image(twin.chip));
  fm_shadow_advance(5 * kCycles);
  EXPECT_EQ(core_image(), chip_image(twin.chip));
}

// k = min(n, unread) frames are judged and handed over; the ring is emptied
// every call, also when k is 0.
TEST_F(FmShadow, VerificationTakesWhatBothHaveAndEmptiesTheRing) {
  std::vector<int16_t> block(2 * 64);
  struct {
    uint32_t frames;
    size_t n, taken;
  } cases[] = {{10, 4, 4}, {10, 20, 10}, {0, 20, 0}, {30, 0, 0}, {FM_SHADOW_RING_FRAMES + 5, 64, 64}};
  for (const auto& c : cases) {
    fm_shadow_advance(c.frames * kCycles);
    s_tapped.assign(1, -1.0f);
    fm_shadow_verify_and_substitute(block.data(), c.n);
    EXPECT_EQ(s_tapped.size(), 2 * c.taken) << c.frames << " / " << c.n;
    EXPECT_EQ(fm_shadow_unread(), 0u);
  }
}

// A three-channel voice against a native block of constant level (a flat
// envelope) about 3.3 times the enhanced one: three windows calibrate the
// gain, the next activates, the substituted frames are the enhanced ones
// times the gain, truncated and clamped; a native block far quieter than that
// fails three windows and reverts with the degraded line.
TEST_F(FmShadow, CalibrationSubstitutionAndDegradation) {
  Twin twin;
  voice(3, &twin);
  constexpr size_t kFrame = 1024;  // 64 verifications a window
  std::vector<int16_t> block(2 * kFrame);
  int16_t native_level = 26000;
  size_t clamped = 0, truncated = 0, substituted_frames = 0;
  std::string degraded;
  bool calibrated_seen = false;
  for (int frame = 0; frame < 64 * 9; ++frame) {
    if (frame == 64 * 5) native_level = 3000;  // from the sixth window on the enhanced is far louder
    fm_shadow_advance(kFrame * kCycles);
    const std::vector<float> enhanced = twin.frames(kFrame);
    for (size_t i = 0; i < 2 * kFrame; ++i) block[i] = int16_t(i / 2 % 2 ? -native_level : native_level);
    const std::vector<int16_t> native = block;
    ::testing::internal::CaptureStderr();
    fm_shadow_verify_and_substitute(block.data(), kFrame);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const ShadowVerifier* vf = fm_shadow_verifier();
    if (!err.empty()) {
      EXPECT_TRUE(degraded.empty()) << "printed twice";
      degraded = err;
      char want[256];
      std::snprintf(want, sizeof want,
                    "[AUDIO-SHADOW] DEGRADED \xE2\x80\x94 reverting to canon FM: shadow/canon correlation %.2f, "
                    "level ratio %.2f (driver variant or unsupported feature)\n",
                    double(vf->last_correlation), double(vf->last_ratio));
      EXPECT_EQ(err, want);
      EXPECT_EQ(vf->message[0], 0);
    }
    ASSERT_EQ(s_tapped, enhanced);
    calibrated_seen |= vf->calibrated != 0;
    if (!fm_shadow_active()) {
      ASSERT_EQ(block, native) << "frame " << frame;
      continue;
    }
    ASSERT_GT(vf->gain, 3.0f);
    ASSERT_LT(vf->gain, 3.7f);
    ++substituted_frames;
    for (size_t i = 0; i < 2 * kFrame; ++i) {
      const double v = std::trunc(double(enhanced[i] * vf->gain));  // an f32 product, as the path makes it
      const int16_t want = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
      ASSERT_EQ(block[i], want) << "frame " << frame << " value " << i;
      clamped += v != want;
      truncated += double(enhanced[i] * vf->gain) != v;
    }
  }
  EXPECT_TRUE(calibrated_seen);
  // Window 1 fails (past its onset the native envelope has no variance left
  // to correlate), 2-4 calibrate, the last verification of window 5 activates,
  // the last of window 8 reverts.
  EXPECT_EQ(substituted_frames, 192u);
  EXPECT_GT(clamped, 0u);
  EXPECT_GT(truncated, 0u);
  EXPECT_FALSE(degraded.empty());
  EXPECT_EQ(fm_shadow_active(), 0);
  EXPECT_EQ(fm_shadow_verifier()->degradations, 1u);
  EXPECT_EQ(fm_shadow_verifier()->required, 2u);
}

// Four-operator voices of all eight algorithms (algorithms 0-5 on channels 1-6,
// then 6, 7, 0, 1, 2, 3), feedback 5, written to the native glue and the
// enhanced path alike: the enhanced frames are the native raw samples through
// the path's own filter, sample for sample.
TEST_F(FmShadow, EveryAlgorithmRendersTheNativeSamples) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ym2612_init();
    init("1", nullptr);
    fm_shadow_set_tap(tap, nullptr);
    auto reg = [](int part, uint8_t a, uint8_t d) {
      const uint8_t writes[2][2] = {{uint8_t(2 * part), a}, {uint8_t(2 * part + 1), d}};
      for (const auto& w : writes) {
        fm_shadow_write(w[0], w[1]);
        ym2612_write(w[0], w[1]);
      }
    };
    for (int ch = 0; ch < 6; ++ch) {
      const int part = ch / 3, c = ch % 3;
      const uint8_t alg = uint8_t((6 * round + ch) % 8);
      for (int slot = 0; slot < 4; ++slot) {
        reg(part, uint8_t(0x30 + 4 * slot + c), uint8_t(slot + 1));
        reg(part, uint8_t(0x40 + 4 * slot + c), uint8_t(slot == 3 ? 8 : 14 + 2 * slot));
        reg(part, uint8_t(0x50 + 4 * slot + c), 0x1F);
        reg(part, uint8_t(0x80 + 4 * slot + c), 0x0F);
      }
      reg(part, uint8_t(0xB0 + c), uint8_t(5 << 3 | alg));
      reg(part, uint8_t(0xB4 + c), 0xC0);
      reg(part, uint8_t(0xA4 + c), uint8_t(4 << 3 | 2));
      reg(part, uint8_t(0xA0 + c), uint8_t(0x40 + 0x1D * ch));
      reg(0, 0x28, uint8_t(0xF0 | (ch < 3 ? ch : ch + 1)));
    }
    const size_t frames = 2000;
    ym2612_advance(uint32_t(frames) * kCycles);
    fm_shadow_advance(uint32_t(frames) * kCycles);
    std::vector<int16_t> raw(2 * frames);
    ASSERT_EQ(ym2612_render_pair(nullptr, raw.data(), frames), frames);
    std::vector<int16_t> block(2 * frames);
    fm_shadow_verify_and_substitute(block.data(), frames);
    std::vector<float> want(2 * frames);
    int32_t y[2] = {0, 0};
    double peak = 0;
    for (size_t i = 0; i < 2 * frames; ++i) {
      int32_t& ys = y[i % 2];
      ys = int32_t((6554 * int64_t(ys) + 58982 * int64_t(raw[i])) / 65536);
      want[i] = float(ys);
      peak = std::fmax(peak, std::fabs(double(raw[i])));
    }
    EXPECT_EQ(s_tapped, want);
    EXPECT_GT(peak, 5000);  // the voices sound
  }
}

// After each successful native restore the enhanced core holds the native
// image and accumulator, its ring is empty and the verifier is as it was; a
// refused load changes nothing.
TEST_F(FmShadow, FollowsTheNativeRestores) {
  ym2612_init();
  voice(2, nullptr, true);
  ym2612_advance(300 * kCycles + 123);
  std::vector<uint8_t> section(ym2612_rb_save(nullptr, 0));
  ASSERT_EQ(ym2612_rb_save(section.data(), section.size()), section.size());
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(ym2612_save_state(file), 1);
  uint32_t image_length;
  std::memcpy(&image_length, section.data(), 4);
  const std::vector<uint8_t> native(section.begin() + 4, section.begin() + 4 + image_length);

  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    fm_shadow_write(0, 0x28);
    fm_shadow_write(1, 0x00);  // key off: the enhanced core drifts away
    fm_shadow_advance(77 * kCycles + 900);
    ASSERT_NE(core_image(), native);
    const std::vector<uint8_t> before = verifier_bytes();
    const std::vector<uint8_t> drifted = core_image();
    switch (load) {
      case 0:
        ASSERT_EQ(ym2612_rb_load(section.data(), section.size()), 1);
        break;
      case 1:
        std::rewind(file);
        ASSERT_EQ(ym2612_load_state(file), 1);
        break;
      case 2: {  // refused: nothing follows
        std::vector<uint8_t> bad = section;
        bad.pop_back();
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(ym2612_rb_load(bad.data(), bad.size()), 0);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(core_image(), drifted);
        EXPECT_NE(fm_shadow_unread(), 0u);
        continue;
      }
    }
    EXPECT_EQ(core_image(), native);
    EXPECT_EQ(fm_shadow_accumulator(), 123u);
    EXPECT_EQ(fm_shadow_unread(), 0u);
    EXPECT_EQ(verifier_bytes(), before);
  }
  std::fclose(file);
}
