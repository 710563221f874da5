// The shadow verifier alone, fed whole windows of synthetic signals from one
// table: silence, the first passing window, calibration by three agreeing
// ratios and by the six-ratio rule, steady tones judged by level alone once
// calibrated, strikes while substituting, the degrade message and the
// requirement doubling up to 16, ratios out of any range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/sound/audio_shadow.h"

namespace {

constexpr uint32_t kWindow = SHADOW_RECORD_STEP * SHADOW_WINDOW_RECORDS;  // 65,536 frames
constexpr float kLevel = 0.3f;
constexpr double kPi = 3.14159265358979323846;

// Envelope shapes over the frame index t (the sign alternates every frame, so
// |x| is the shape).
enum Shape {
  SILENT,
  STEADY,     // constant level: a flat envelope
  SWELL,      // slow swell, 3.3 periods a window
  UNRELATED,  // a faster swell of other period and phase: no correlation with SWELL
  QUIET,      // steady at 0.001, below the judged level
  WAVE,       // a swell of 125 records (8,000 frames)
  WAVE_50,    // WAVE 50 records (3,200 frames) ahead: within the lags (0-56 records)
  WAVE_80,    // WAVE 80 records ahead: beyond them
};

double shape(Shape s, uint64_t t) {
  switch (s) {
    case SILENT: return 0;
    case STEADY: return 1;
    case SWELL: return 0.6 + 0.4 * std::sin(2 * kPi * double(t) / 20000);
    case UNRELATED: return 0.6 + 0.4 * std::sin(2 * kPi * double(t) / 3100 + 1);
    case QUIET: return 0.001 / kLevel;
    case WAVE: return 0.6 + 0.4 * std::sin(2 * kPi * double(t) / 8000);
    case WAVE_50: return shape(WAVE, t + 50 * SHADOW_RECORD_STEP);
    case WAVE_80: return shape(WAVE, t + 80 * SHADOW_RECORD_STEP);
  }
  return 0;
}

struct Feed {
  ShadowVerifier vf;
  uint64_t t = 0;
  Feed() { shadow_verifier_init(&vf); }
};

// One window: the native signal and the enhanced one at ratio times its
// level, with the verifier's gain applied as the enhanced path applies it.
// The result of the window's last frame; every earlier frame must give none.
int window(Feed* f, Shape native, Shape enhanced, double ratio) {
  int result = SHADOW_NO_DECISION;
  for (uint32_t i = 0; i < kWindow; ++i, ++f->t) {
    const float sign = (f->t & 1) ? -1.0f : 1.0f;
    const float n = float(kLevel * shape(native, f->t)) * sign;
    const float e = float(kLevel * ratio * shape(enhanced, f->t)) * sign * f->vf.gain;
    result = shadow_verifier_judge(&f->vf, n, 0.5f * n, e, 0.5f * e);
    if (i + 1 < kWindow && result != SHADOW_NO_DECISION) {
      ADD_FAILURE() << "decision at frame " << i << " of a window";
      return -1;
    }
  }
  return result;
}

struct Step {
  Shape native, enhanced;
  double ratio;
  int result;
  int active;   // after the window
  int strikes;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  float gain;         // expected at the end
  int calibrated;
  uint32_t required;
  uint64_t degradations;
};

constexpr int N = SHADOW_NO_DECISION, P = SHADOW_PASS, F = SHADOW_FAIL;

const Case kCases[] = {
    {"silence never changes the active state",
     {{SILENT, SILENT, 1, N, 0, 0},
      {QUIET, UNRELATED, 3, N, 0, 0},
      {SWELL, SWELL, 1, P, 1, 0},  // the first passing window activates
      {SILENT, STEADY, 1, N, 1, 0},
      {QUIET, STEADY, 10, N, 1, 0}},
     1.0f, 0, 1, 0},
    {"a level 20 % high with correlation calibrates the gain to 1 / 1.2",
     {{SWELL, SWELL, 1.2, N, 0, 0},
      {SWELL, SWELL, 1.2, N, 0, 0},
      {SWELL, SWELL, 1.2, N, 0, 0},
      {SWELL, SWELL, 1.2, P, 1, 0}},  // now judged at 1.0
     float(1 / 1.2), 1, 1, 0},
    {"a steady tone passes by level alone once calibrated",
     {{STEADY, STEADY, 1.2, F, 0, 0},  // the onset: records 56 on have no variance to correlate
      {STEADY, STEADY, 1.2, N, 0, 0},  // flat: calibrating
      {STEADY, STEADY, 1.2, N, 0, 0},
      {STEADY, STEADY, 1.2, N, 0, 0},
      {STEADY, STEADY, 1.2, P, 1, 0},
      {STEADY, STEADY, 1.2 * 1.55, P, 1, 0},
      {STEADY, STEADY, 1.2 * 0.6, P, 1, 0},
      {STEADY, STEADY, 1.2 * 1.75, F, 1, 1},
      {STEADY, STEADY, 1.2 * 0.5, F, 1, 2}},
     float(1 / 1.2), 1, 1, 0},
    {"six disagreeing ratios: the range decides",
     {{SWELL, SWELL, 1.3, N, 0, 0},
      {SWELL, SWELL, 1.6, N, 0, 0},
      {SWELL, SWELL, 2.0, N, 0, 0},
      {SWELL, SWELL, 1.3, N, 0, 0},
      {SWELL, SWELL, 1.6, N, 0, 0},
      {SWELL, SWELL, 2.0, N, 0, 0},
      {SWELL, SWELL, 1.7, F, 0, 0},
      {SWELL, SWELL, 0.6, P, 1, 0}},
     1.0f, 0, 1, 0},
    {"ratios above 5 and below 0.2 fail while calibrating",
     {{SWELL, SWELL, 5.5, F, 0, 0}, {SWELL, SWELL, 0.15, F, 0, 0}, {SWELL, SWELL, 1.1, P, 1, 0}},
     1.0f, 0, 1, 0},
    {"uncorrelated envelopes fail; while active a pass takes a strike back",
     {{SWELL, UNRELATED, 1, F, 0, 0},
      {SWELL, SWELL, 1, P, 1, 0},
      {SWELL, UNRELATED, 1, F, 1, 1},
      {SWELL, SWELL, 1, P, 1, 0},
      {SWELL, SWELL, 1, P, 1, 0},  // never below 0
      {SWELL, UNRELATED, 1, F, 1, 1},
      {SWELL, UNRELATED, 1, F, 1, 2},
      {SWELL, UNRELATED, 1, F, 0, 0},  // the third strike degrades
      {SWELL, SWELL, 1, P, 0, 0},      // now two passing windows are needed
      {SWELL, SWELL, 1, P, 1, 0}},
     1.0f, 0, 2, 1},
    {"an enhanced envelope ahead within the lags correlates; further ahead it does not",
     {{WAVE, WAVE_50, 1, P, 1, 0}, {WAVE, WAVE_80, 1, F, 1, 1}, {WAVE, WAVE_50, 1, P, 1, 0}},
     1.0f, 0, 1, 0},
    {"correlated but out of range fails once calibrated",
     {{SWELL, SWELL, 0.8, N, 0, 0},
      {SWELL, SWELL, 0.8, N, 0, 0},
      {SWELL, SWELL, 0.8, N, 0, 0},
      {SWELL, SWELL, 0.8 * 1.7, F, 0, 0},
      {SWELL, SWELL, 0.8 * 0.5, F, 0, 0},
      {SWELL, SWELL, 0.8, P, 1, 0}},
     1.25f, 1, 1, 0},
};

}  // namespace

TEST(ShadowVerifier, InitialState) {
  ShadowVerifier vf;
  std::memset(&vf, 0x5A, sizeof vf);
  shadow_verifier_init(&vf);
  EXPECT_EQ(vf.gain, 1.0f);
  EXPECT_EQ(vf.required, 1u);
  EXPECT_EQ(vf.active, 0);
  EXPECT_EQ(vf.record_count, 0u);
  EXPECT_EQ(vf.message[0], 0);
}

TEST(ShadowVerifier, Windows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Feed f;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE("window " + std::to_string(i + 1));
      EXPECT_EQ(window(&f, s.native, s.enhanced, s.ratio), s.result)
          << "correlation " << f.vf.last_correlation << " ratio " << f.vf.last_ratio;
      EXPECT_EQ(f.vf.active, s.active);
      EXPECT_EQ(f.vf.strikes, s.strikes);
    }
    EXPECT_NEAR(f.vf.gain, c.gain, 1e-3);
    EXPECT_EQ(f.vf.calibrated, c.calibrated);
    EXPECT_EQ(f.vf.required, c.required);
    EXPECT_EQ(f.vf.degradations, c.degradations);
  }
}

// The flat case stores correlation 1.0 exactly; an uncorrelated one is low.
TEST(ShadowVerifier, StoredCorrelation) {
  Feed f;
  window(&f, STEADY, STEADY, 1);
  window(&f, STEADY, STEADY, 1.4);
  EXPECT_EQ(f.vf.last_correlation, 1.0f);
  EXPECT_NEAR(f.vf.last_ratio, 1.4, 1e-3);
  window(&f, SWELL, UNRELATED, 1);
  EXPECT_LT(f.vf.last_correlation, 0.5f);
  EXPECT_EQ(f.vf.last_bad, 1);
}

// Each degradation doubles the passing windows needed, up to 16; the message
// names the deciding correlation and ratio.
TEST(ShadowVerifier, RequirementDoublesToSixteen) {
  Feed f;
  const uint32_t expected[] = {1, 2, 4, 8, 16, 16};
  for (size_t round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(f.vf.required, expected[round]);
    for (uint32_t p = 1; p <= f.vf.required; ++p) {
      ASSERT_EQ(window(&f, SWELL, SWELL, 1), SHADOW_PASS);
      ASSERT_EQ(f.vf.active, p == f.vf.required ? 1 : 0);
    }
    ASSERT_EQ(window(&f, SWELL, UNRELATED, 1), SHADOW_FAIL);
    ASSERT_EQ(window(&f, SWELL, UNRELATED, 1), SHADOW_FAIL);
    EXPECT_EQ(f.vf.message[0], 0);
    ASSERT_EQ(window(&f, SWELL, UNRELATED, 1), SHADOW_FAIL);
    EXPECT_EQ(f.vf.active, 0);
    EXPECT_EQ(f.vf.degradations, round + 1);
    char want[160];
    std::snprintf(want, sizeof want,
                  "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)",
                  double(f.vf.last_correlation), double(f.vf.last_ratio));
    EXPECT_STREQ(f.vf.message, want);
    f.vf.message[0] = 0;  // what the enhanced path does once it printed it
  }
}
