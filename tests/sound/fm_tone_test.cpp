// FM chip tones against the chip's documented figures: pitch (F-number, block,
// MUL, DT1), a near-sine operator, TL steps, the eight algorithms' connections,
// feedback, the DAC and pan gating, the YM2612 output ladder and the register
// interface (key-on codes, the F-number latch).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/sound/fm_rig.h"
#include "tests/support/spectrum.h"

namespace {

using fmtest::Rig;
using fm::Variant;

// --- pitch --------------------------------------------------------------------

struct PitchCase {
  uint32_t fnum, block, mul, dt1;
  int detune;  // documented DT1 value at this key code, in phase-step units (signed)
};

// Key codes: 0x400 block 7 -> 30; 0x7FF block 7 -> 31; 0x26A block 4 -> 16; 0x100 block 1 -> 4.
const PitchCase kPitch[] = {
    {0x26A, 4, 1, 0, 0},   {0x26A, 4, 0, 0, 0},   {0x26A, 4, 3, 0, 0},  {0x400, 5, 2, 0, 0},
    {0x100, 1, 15, 0, 0},  {0x7FF, 3, 1, 0, 0},   {0x400, 7, 4, 0, 0},  {0x400, 7, 4, 1, 6},
    {0x400, 7, 4, 2, 16},  {0x400, 7, 4, 3, 22},  {0x400, 7, 4, 7, -22}, {0x400, 7, 4, 5, -6},
    {0x7FF, 7, 1, 3, 22},  {0x26A, 4, 8, 2, 5},   {0x26A, 4, 8, 6, -5},
};

TEST(FmPitch, PeakIsFnumTimesBlockTimesMulMovedByDetune) {
  for (const PitchCase& c : kPitch) {
    Rig rig;
    rig.voice(0, 7, 0x1, c.fnum, c.block);
    rig.op(0, 0, 0x30, uint8_t(c.dt1 << 4 | c.mul));
    rig.key(0, 0xF);
    std::vector<double> v = rig.left(32768);
    SpectrumResult r = spectrum_analyse(v.data(), v.size(), fmtest::kRate);
    double mul = c.mul ? c.mul : 0.5;
    double expected = (c.fnum * std::ldexp(1.0, int(c.block)) / 2.0 + c.detune) * mul * fmtest::kRate / 1048576.0;
    EXPECT_NEAR(r.peak_hz, expected, 0.02) << "fnum " << c.fnum << " block " << c.block << " mul " << c.mul
                                           << " dt1 " << c.dt1;
  }
}

// --- one operator ---------------------------------------------------------------

TEST(FmOperator, OneCarrierIsANearSine) {
  Rig rig;
  rig.voice(0, 7, 0x1, 0x26A, 4);
  rig.key(0, 0xF);
  std::vector<double> v = rig.left(32768);
  SpectrumResult r = spectrum_analyse(v.data(), v.size(), fmtest::kRate);
  EXPECT_LT(r.thd, 0.002);
}

TEST(FmOperator, TotalLevelFallsThreeQuarterDecibelsAStep) {
  auto level = [](uint8_t tl) {
    Rig rig;
    rig.voice(0, 7, 0x1, 0x26A, 4);
    rig.op(0, 0, 0x40, tl);
    rig.key(0, 0xF);
    return fmtest::rms(rig.left(16384));
  };
  double full = level(0);
  for (uint8_t tl : {1, 2, 3, 4, 8, 13, 16, 24, 32}) {
    double d = fmtest::db(level(tl) / full);
    // One step is 8 units of 1/64 octave: 0.7526 dB, documented as 0.75.
    EXPECT_NEAR(d / (-0.75 * tl), 1.0, 0.006) << "TL " << int(tl);
  }
}

// --- algorithms -----------------------------------------------------------------

// The documented connections: for each algorithm, which operators (bit k =
// operator k + 1) each operator modulates, and which are carriers.
struct Algorithm {
  uint8_t modulates[4];
  uint8_t carriers;
};
const Algorithm kAlgorithms[8] = {
    {{0x2, 0x4, 0x8, 0}, 0x8},    // 1 > 2 > 3 > 4
    {{0x4, 0x4, 0x8, 0}, 0x8},    // (1 + 2) > 3 > 4
    {{0x8, 0x4, 0x8, 0}, 0x8},    // (1 + (2 > 3)) > 4
    {{0x2, 0x8, 0x8, 0}, 0x8},    // ((1 > 2) + 3) > 4
    {{0x2, 0, 0x8, 0}, 0xA},      // (1 > 2) + (3 > 4)
    {{0xE, 0, 0, 0}, 0xE},        // 1 > 2, 3, 4
    {{0x2, 0, 0, 0}, 0xE},        // (1 > 2) + 3 + 4
    {{0, 0, 0, 0}, 0xF},          // 1 + 2 + 3 + 4
};

// Whether operator k reaches the output through operators of `sounding` only.
bool reaches(const Algorithm& a, int k, uint8_t sounding) {
  if (!((sounding >> k) & 1)) return false;
  if ((a.carriers >> k) & 1) return true;
  for (int j = 0; j < 4; ++j)
    if (((a.modulates[k] >> j) & 1) && reaches(a, j, sounding)) return true;
  return false;
}

std::vector<fm::StereoSample> play(uint8_t alg, uint8_t sounding) {
  Rig rig;
  rig.voice(0, alg, sounding, 0x26A, 4);
  for (int k = 0; k < 4; ++k) rig.op(0, k, 0x30, uint8_t(k + 1));  // MUL 1-4: distinct partials
  rig.key(0, 0xF);
  return rig.run(2048);
}

bool same(const std::vector<fm::StereoSample>& a, const std::vector<fm::StereoSample>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].left != b[i].left || a[i].right != b[i].right) return false;
  return true;
}

// For every algorithm and every set of sounding operators (the rest at TL 127),
// an operator changes the output exactly when it reaches it through sounding
// operators: a carrier alone sounds, a modulator alone is silent, and a
// modulator counts only when its path is open.
TEST(FmAlgorithm, EveryOperatorMattersExactlyThroughItsDocumentedConnections) {
  Rig silent_rig;
  const std::vector<fm::StereoSample> silent = silent_rig.run(2048);
  for (uint8_t alg = 0; alg < 8; ++alg) {
    for (uint8_t set = 1; set < 16; ++set) {
      const std::vector<fm::StereoSample> with = play(alg, set);
      for (int k = 0; k < 4; ++k) {
        if (!((set >> k) & 1)) continue;
        uint8_t without_k = uint8_t(set & ~(1u << k));
        const std::vector<fm::StereoSample> without = without_k ? play(alg, without_k) : silent;
        EXPECT_EQ(!same(with, without), reaches(kAlgorithms[alg], k, set))
            << "algorithm " << int(alg) << " sounding " << int(set) << " operator " << k + 1;
      }
    }
  }
}

// Energy outside the fundamental f (known exactly) over the fundamental's, as
// amplitudes: what the projection on f leaves of the RMS is distortion.
double distortion(const std::vector<double>& v, double f) {
  double fund = fmtest::amplitude_at(v, f);
  double rest = fmtest::rms(v) * fmtest::rms(v) - fund * fund / 2;
  return std::sqrt(std::max(0.0, rest)) / (fund / std::sqrt(2.0));
}

// FB 0 is a pure tone; the distortion grows with FB. From FB 5 (a feedback
// index of pi) the two-sample average no longer damps the loop, which then
// hunts at about a third of the sample rate: THD by harmonics is measured up to
// FB 4, the whole residue up to FB 5, and FB 6 and 7 stay far from a sine
// without a fixed order.
TEST(FmAlgorithm, FeedbackZeroIsPureAndHarmonicsGrowWithFeedback) {
  const double f = fmtest::tone_hz(0x26A, 4);
  double last_thd = -1, last_rest = -1;
  for (uint8_t fb = 0; fb < 8; ++fb) {
    Rig rig;
    rig.voice(0, 7, 0x1, 0x26A, 4);
    rig.chan(0, 0xB0, uint8_t(fb << 3 | 7));
    rig.key(0, 0xF);
    std::vector<double> v = rig.left(16384);
    double rest = distortion(v, f);
    if (fb <= 5) {
      EXPECT_GT(rest, last_rest) << "FB " << int(fb);
    } else {
      EXPECT_GT(rest, 1.0) << "FB " << int(fb);
    }
    last_rest = rest;
    if (fb <= 4) {
      SpectrumResult r = spectrum_analyse(v.data(), v.size(), fmtest::kRate);
      EXPECT_NEAR(r.peak_hz, f, 0.05);
      if (fb == 0) {
        EXPECT_LT(r.thd, 0.002);
      } else {
        EXPECT_GT(r.thd, last_thd) << "FB " << int(fb);
      }
      last_thd = r.thd;
    }
  }
}

// --- DAC, pan and the ladder -------------------------------------------------------

int32_t dac_left(Variant v, uint8_t value, uint8_t pan = 0xC0) {
  Rig rig(v);
  rig.reg(0, 0x2B, 0x80);
  rig.chan(5, 0xB4, pan);
  rig.reg(0, 0x2A, value);
  return rig.run(1)[0].left;
}

TEST(FmDac, SweepGivesEqualStepsAndTheYm2612LadderStepsAtZero) {
  for (Variant v : {Variant::ym3438, Variant::ym2612}) {
    for (int d = 1; d < 256; ++d) {
      int32_t step = dac_left(v, uint8_t(d)) - dac_left(v, uint8_t(d - 1));
      // One DAC step is 2 units of the 9-bit value: 2 x 8,192 / 390 = 42.01.
      int32_t expected = (v == Variant::ym2612 && d == 0x80) ? 189 : 42;  // -2 - 3 to 0 + 4: 9 units
      EXPECT_NEAR(step, expected, 1) << (v == Variant::ym2612 ? "ym2612" : "ym3438") << " $2A " << d;
    }
  }
}

struct PanCase {
  uint8_t b6;
  bool left, right;
};
const PanCase kPan[] = {{0xC0, true, true}, {0x80, true, false}, {0x40, false, true}, {0x00, false, false}};

TEST(FmDac, PanBitsGateEachSide) {
  for (Variant v : {Variant::ym2612, Variant::ym3438}) {
    for (const PanCase& p : kPan) {
      Rig rig(v);
      // Channel 6 plays a tone underneath: the DAC replaces it.
      rig.voice(5, 7, 0xF);
      rig.key(5, 0xF);
      rig.chan(5, 0xB4, p.b6);
      rig.reg(0, 0x2A, 0xFF);
      rig.reg(0, 0x2B, 0x80);
      const int32_t off = rig.chip.offset(0);  // a silent side: 4 (YM2612) or 0
      const int32_t on = rig.chip.offset(254);
      for (const fm::StereoSample& s : rig.run(64)) {
        ASSERT_EQ(s.left, fm::Chip::scale(5 * off + (p.left ? on : off))) << int(p.b6);
        ASSERT_EQ(s.right, fm::Chip::scale(5 * off + (p.right ? on : off))) << int(p.b6);
      }
    }
  }
}

TEST(FmLadder, SilenceDiffersByTheYm2612Offsets) {
  Rig a(Variant::ym2612), b(Variant::ym3438);
  std::vector<fm::StereoSample> x = a.run(256), y = b.run(256);
  for (size_t i = 0; i < x.size(); ++i) {
    ASSERT_EQ(y[i].left - x[i].left, -504);  // -trunc(24 x 8,192 / 390)
    ASSERT_EQ(y[i].right - x[i].right, -504);
  }
}

TEST(FmLadder, EachSideValueTakesItsOffsetBeforeScaling) {
  // One channel's 9-bit output v on both sides: the YM2612 adds v - 3 (v < 0)
  // or v + 4, the YM3438 adds v; the five silent channels add 4 or 0 each.
  Rig a(Variant::ym2612), b(Variant::ym3438);
  for (Rig* r : {&a, &b}) {
    r->voice(0, 7, 0x1, 0x26A, 4);
    r->key(0, 0xF);
  }
  bool saw_negative = false, saw_positive = false;
  for (int i = 0; i < 4096; ++i) {
    fm::StereoSample x = a.run(1)[0], y = b.run(1)[0];
    int32_t v = a.chip.channel_output(0);
    ASSERT_EQ(b.chip.channel_output(0), v);
    ASSERT_EQ(x.left, fm::Chip::scale((v < 0 ? v - 3 : v + 4) + 5 * 4)) << i;
    ASSERT_EQ(x.right, x.left);
    ASSERT_EQ(y.left, fm::Chip::scale(v)) << i;
    saw_negative |= v < 0;
    saw_positive |= v > 0;
  }
  EXPECT_TRUE(saw_negative && saw_positive);
}

// --- register interface ---------------------------------------------------------

TEST(FmRegisters, KeyCodesThreeAndSevenAndPartTwoKeyWritesAreIgnored) {
  Rig rig;
  for (int ch = 0; ch < 6; ++ch) rig.voice(ch, 7, 0xF);
  rig.reg(0, 0x28, 0xF3);
  rig.reg(0, 0x28, 0xF7);
  rig.reg(1, 0x28, 0xF0);
  EXPECT_EQ(rig.chip.active_mask(), 0);
  for (int ch = 0; ch < 6; ++ch) {
    rig.key(ch, 0x1);
    EXPECT_EQ(rig.chip.active_mask(), (1 << (ch + 1)) - 1) << ch;
    EXPECT_EQ(rig.chip.channel(ch).op[0].key, 1);
    EXPECT_EQ(rig.chip.channel(ch).op[1].key, 0);
  }
}

TEST(FmRegisters, HighByteWaitsForTheLowByte) {
  Rig rig;
  rig.voice(0, 7, 0x1, 0x26A, 4);
  rig.key(0, 0xF);
  auto peak = [&rig] {
    std::vector<double> v = rig.left(16384);
    return spectrum_analyse(v.data(), v.size(), fmtest::kRate).peak_hz;
  };
  double before = peak();
  rig.chan(0, 0xA4, (5 << 3) | 2);  // latched only
  EXPECT_NEAR(peak(), before, 0.05);
  rig.chan(0, 0xA0, 0x6A);  // applies block 5
  EXPECT_NEAR(peak(), 2 * before, 0.1);
  EXPECT_EQ(rig.chip.channel(0).block, 5);
  EXPECT_EQ(rig.chip.channel(0).fnum, 0x26A);
}

}  // namespace
