// FM chip modulation features against their documented figures: the eight
// SSG-EG shapes, the LFO's rates, AM depths and vibrato depths, and channel-3
// mode's per-operator frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/sound/fm/fm_internal.h"
#include "tests/sound/fm_rig.h"

namespace {

using fmtest::Rig;

// --- SSG-EG ---------------------------------------------------------------------

// The attenuation operator 1 hears, classified: L loud (below 6 dB), M middle
// (12-36 dB), H quiet (42-48 dB, an SSG cycle's bottom), S silent; values
// between bands keep the band before. Repeats are merged.
struct Trace {
  std::string shape;
  std::vector<long> entered_l;     // samples at which the shape entered L
  std::vector<uint32_t> phase_at_l;  // operator 1's phase counter then
};

char band(uint16_t a) {
  if (a < 0x40) return 'L';
  if (a >= 0x80 && a < 0x180) return 'M';
  if (a >= 0x1C0 && a <= 0x200) return 'H';
  if (a >= 0x3F0) return 'S';
  return 0;
}

Trace trace(Rig& rig, long samples) {
  Trace t;
  const fm::Operator& o = rig.chip.channel(0).op[0];
  for (long n = 0; n < samples; ++n) {
    rig.chip.clock();
    char b = band(o.eg_out);
    if (b && (t.shape.empty() || t.shape.back() != b)) {
      t.shape += b;
      if (b == 'L') {
        t.entered_l.push_back(n);
        t.phase_at_l.push_back(o.phase);
      }
    }
  }
  return t;
}

// Operator 1 alone: AR 31, D1R 20 (rate 40: an SSG cycle is 512 ticks, 1,536
// samples, an eighth of the rate's 96 dB decay time), SL 15, RR 15.
void ssg_voice(Rig& rig, uint8_t mode) {
  rig.voice(0, 7, 0x1, 0x100, 0);
  rig.op(0, 0, 0x60, 20);
  rig.op(0, 0, 0x80, 0xFF);
  rig.op(0, 0, 0x90, mode);
  rig.key(0, 0xF);
}
constexpr long kSsgCycle = 1536;

struct SsgCase {
  uint8_t mode;
  const char* shape;   // the documented shape over the first cycles (4 for repeats)
  bool repeats;        // the shape goes on
  long period;         // samples between entries into L (0: none after the first)
  bool phase_restart;  // the phase counter restarts with each cycle
};
const SsgCase kSsg[] = {
    {8, "LMHLMHLMHLMH", true, kSsgCycle, true},           // \\\\ repeat
    {9, "LMHS", false, 0, false},                          // \___ hold silent
    {10, "LMHMLMHMLMHML", true, 2 * kSsgCycle, false},      // \/\/ alternate
    {11, "LMHL", false, 0, false},                         // \--- hold loud
    {12, "HMLHMLHMLHML", true, kSsgCycle, true},           // //// inverted repeat
    {13, "HML", false, 0, false},                          // /--- inverted, hold loud
    {14, "HMLMHMLMHMLMH", true, 2 * kSsgCycle, false},      // /\/\ inverted alternate
    {15, "HMLS", false, 0, false},                         // /___ inverted, hold silent
};

TEST(FmSsgEg, ModesEightToFifteenGiveTheDocumentedShapes) {
  for (const SsgCase& c : kSsg) {
    Rig rig;
    ssg_voice(rig, c.mode);
    Trace t = trace(rig, 8 * kSsgCycle + 100);
    std::string want = c.shape;
    if (c.repeats) {
      ASSERT_GE(t.shape.size(), want.size()) << "mode " << int(c.mode) << ": " << t.shape;
      EXPECT_EQ(t.shape.substr(0, want.size()), want) << "mode " << int(c.mode);
    } else {
      EXPECT_EQ(t.shape, want) << "mode " << int(c.mode);
    }
    if (c.period) {
      // Entries into L after the first one: one a period.
      ASSERT_GE(t.entered_l.size(), 4u) << "mode " << int(c.mode);
      size_t first = t.entered_l[0] == 0 ? 1 : 0;
      double mean = double(t.entered_l.back() - t.entered_l[first]) / double(t.entered_l.size() - 1 - first);
      EXPECT_NEAR(mean, double(c.period), 0.01 * double(c.period)) << "mode " << int(c.mode);
    }
    const uint32_t inc = rig.chip.channel(0).op[0].inc;
    if (c.mode == 8) {
      // Each new cycle starts the phase again (one sample's step after the restart).
      for (size_t i = 1; i < t.phase_at_l.size(); ++i) EXPECT_EQ(t.phase_at_l[i], inc) << "cycle " << i;
    } else if (c.mode == 10) {
      int restarted = 0;
      for (size_t i = 1; i < t.phase_at_l.size(); ++i) restarted += t.phase_at_l[i] == inc;
      EXPECT_EQ(restarted, 0);
    }
  }
}

TEST(FmSsgEg, KeyOffKeepsTheHeardLevelAndKeyOnStartsUninverted) {
  Rig rig;
  ssg_voice(rig, 10);
  const fm::Operator& o = rig.chip.channel(0).op[0];
  // Into the second (inverted) cycle, halfway.
  for (long n = 0; n < kSsgCycle + kSsgCycle / 2; ++n) rig.chip.clock();
  ASSERT_EQ(o.ssg_inv, 1);
  uint16_t heard = o.eg_out;
  ASSERT_GT(heard, 0x80);
  ASSERT_LT(heard, 0x180);
  rig.key(0, 0);
  EXPECT_EQ(o.eg_out, heard);
  // The release (RR 15: rate 31) runs four times faster to $200, then goes silent.
  Trace t = trace(rig, 8000);
  EXPECT_EQ(t.shape, "MHS");
  EXPECT_EQ(o.eg_out, 0x3FF);
  // A new key-on starts the shape from its beginning, not inverted.
  rig.key(0, 0xF);
  EXPECT_EQ(o.ssg_inv, 0);
  EXPECT_EQ(trace(rig, 2 * kSsgCycle + 100).shape.substr(0, 5), "LMHML");
}

// --- LFO --------------------------------------------------------------------------

// A carrier of exactly 16 samples a cycle (F-number $400, block 7), operator 1
// with AM set, and the channel's AMS and FMS.
void lfo_voice(Rig& rig, uint8_t lfo, uint8_t ams, uint8_t fms, bool am = true, uint32_t fnum = 0x400,
               uint32_t block = 7) {
  rig.voice(0, 7, 0x1, fnum, block);
  rig.op(0, 0, 0x60, am ? 0x80 : 0x00);
  rig.chan(0, 0xB4, uint8_t(0xC0 | ams << 4 | fms));
  rig.reg(0, 0x22, lfo);
  rig.key(0, 0xF);
}

// Documented LFO frequencies at an 8 MHz chip clock; this chip runs at 7.670453 MHz.
const double kLfoHz[8] = {3.98, 5.56, 6.02, 6.37, 6.88, 9.63, 48.1, 72.2};
constexpr double kClockScale = 7670453.0 / 8000000.0;

TEST(FmLfo, AmPeriodMatchesTheDocumentedRate) {
  for (int rate = 0; rate < 8; ++rate) {
    const double expected = kLfoHz[rate] * kClockScale;
    Rig rig;
    lfo_voice(rig, uint8_t(8 | rate), 3, 0);
    const long samples = long(8.5 * fmtest::kRate / expected);
    std::vector<double> env = fmtest::block_peaks(rig.left(size_t(samples)), 16);
    double mean = 0;
    for (double e : env) mean += e;
    mean /= double(env.size());
    // Rising crossings of the mean, interpolated, in samples.
    std::vector<double> t;
    for (size_t k = 1; k < env.size(); ++k)
      if (env[k - 1] < mean && env[k] >= mean) t.push_back(16.0 * (double(k - 1) + (mean - env[k - 1]) / (env[k] - env[k - 1])));
    ASSERT_GE(t.size(), 6u) << "rate " << rate;
    double hz = fmtest::kRate * double(t.size() - 1) / (t.back() - t.front());
    EXPECT_NEAR(hz / expected, 1.0, 0.005) << "rate " << rate << ": " << hz << " Hz";
  }
}

double am_depth_db(uint8_t lfo, uint8_t ams, bool am) {
  Rig rig;
  lfo_voice(rig, lfo, ams, 0, am);
  std::vector<double> env = fmtest::block_peaks(rig.left(15000), 16);  // one period at rate 0
  double lo = env[0], hi = env[0];
  for (double e : env) {
    lo = std::min(lo, e);
    hi = std::max(hi, e);
  }
  return fmtest::db(hi / lo);
}

TEST(FmLfo, AmDepthsByAms) {
  // Documented 0, 1.4, 5.9 and 11.8 dB: 0, 15, 63 and 126 units of 0.094 dB.
  const double depth[4] = {0.0, 1.4, 5.9, 11.8};
  for (uint8_t ams = 0; ams < 4; ++ams)
    EXPECT_NEAR(am_depth_db(0x08, ams, true), depth[ams], 0.15) << "AMS " << int(ams);
  EXPECT_NEAR(am_depth_db(0x08, 3, false), 0.0, 0.01) << "AM bit clear";
  EXPECT_NEAR(am_depth_db(0x00, 3, true), 0.0, 0.01) << "LFO off";
}

// Largest and smallest frequency of the output over windows of 20 cycles, from
// interpolated rising zero crossings.
void frequency_range(const std::vector<double>& v, double* lo, double* hi) {
  std::vector<double> t;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i - 1] < 0 && v[i] >= 0) t.push_back(double(i - 1) + -v[i - 1] / (v[i] - v[i - 1]));
  *lo = 1e9;
  *hi = 0;
  for (size_t i = 0; i + 20 < t.size(); ++i) {
    double f = 20.0 * fmtest::kRate / (t[i + 20] - t[i]);
    *lo = std::min(*lo, f);
    *hi = std::max(*hi, f);
  }
}

TEST(FmLfo, VibratoPeaksByFms) {
  // Documented peak deviations in cents; the F-number moves linearly, so the
  // downward peak is the same F-number step below.
  const double cents[8] = {0, 3.4, 6.7, 10, 14, 20, 40, 80};
  const double f0 = fmtest::tone_hz(0x600, 6);
  for (uint8_t fms = 1; fms < 8; ++fms) {
    Rig rig;
    lfo_voice(rig, 0x08, 0, fms, false, 0x600, 6);
    double lo, hi;
    frequency_range(rig.left(15000), &lo, &hi);
    double up = 1200 * std::log2(hi / f0), down = 1200 * std::log2(lo / f0);
    double want_down = 1200 * std::log2(2 - std::exp2(cents[fms] / 1200));
    EXPECT_NEAR(up, cents[fms], 0.02 * cents[fms] + 0.3) << "FMS " << int(fms);
    EXPECT_NEAR(down, want_down, 0.02 * cents[fms] + 0.3) << "FMS " << int(fms);
  }
  // No vibrato with the LFO off.
  Rig rig;
  lfo_voice(rig, 0x00, 0, 7, false, 0x600, 6);
  double lo, hi;
  frequency_range(rig.left(15000), &lo, &hi);
  EXPECT_LT(1200 * std::log2(hi / lo), 0.3);
}

// --- channel-3 mode -------------------------------------------------------------------

TEST(FmChannel3, SpecialModeGivesEachOperatorItsOwnFrequency) {
  // Operators 1, 2, 3 from $A9/$AD, $AA/$AE, $A8/$AC; operator 4 from $A2/$A6.
  const uint32_t block = 4;
  const uint32_t fnums[4] = {0x300, 0x3C0, 0x480, 0x26A};
  for (uint8_t mode : {0x00, 0x40, 0x80, 0xC0}) {
    Rig rig;
    rig.voice(2, 7, 0xF, fnums[3], block);
    for (int k = 0; k < 4; ++k) rig.op(2, k, 0x40, 16);  // -12 dB each: the sum stays unclipped
    rig.reg(0, 0x27, mode);
    const uint8_t low_reg[3] = {0xA9, 0xAA, 0xA8};
    for (int k = 0; k < 3; ++k) {
      rig.reg(0, uint8_t(low_reg[k] + 4), uint8_t(block << 3 | fnums[k] >> 8));
      rig.reg(0, low_reg[k], uint8_t(fnums[k]));
    }
    rig.key(2, 0xF);
    std::vector<double> v = rig.left(16384);
    const double one = fmtest::amplitude_at(v, fmtest::tone_hz(fnums[3], block)) / (mode ? 1.0 : 4.0);
    ASSERT_GT(one, 1000) << int(mode);
    for (int k = 0; k < 3; ++k) {
      double a = fmtest::amplitude_at(v, fmtest::tone_hz(fnums[k], block));
      if (mode)
        EXPECT_NEAR(a / one, 1.0, 0.1) << "mode " << int(mode) << " operator " << k + 1;
      else
        EXPECT_LT(a / one, 0.02) << "mode 00 operator " << k + 1;
    }
    EXPECT_LT(fmtest::amplitude_at(v, 350.0) / one, 0.02) << int(mode);
  }
}

TEST(FmChannel3, HighByteWaitsForItsLowByte) {
  Rig rig;
  rig.voice(2, 7, 0x1, 0x26A, 4);
  rig.reg(0, 0x27, 0x40);
  rig.reg(0, 0xAD, 4 << 3 | 3);
  rig.reg(0, 0xA9, 0x00);  // operator 1: $300, block 4
  rig.key(2, 0xF);
  const uint32_t inc = rig.chip.channel(2).op[0].inc;
  EXPECT_EQ(inc, (0x300u << 4) >> 1);
  rig.reg(0, 0xAD, 5 << 3 | 3);  // latched only
  rig.reg(0, 0xA1, 0x00);        // another channel's low byte does not take it
  EXPECT_EQ(rig.chip.channel(2).op[0].inc, inc);
  rig.reg(0, 0xA9, 0x00);
  EXPECT_EQ(rig.chip.channel(2).op[0].inc, (0x300u << 5) >> 1);
  // Leaving the mode returns operator 1 to the channel's frequency.
  rig.reg(0, 0x27, 0x00);
  EXPECT_EQ(rig.chip.channel(2).op[0].inc, (0x26Au << 4) >> 1);
}

}  // namespace
