// FM chip tones against the chip's documented figures: pitch (F-number, block,
// MUL), detune by the published DT1 table, a near-sine operator, TL steps, the
// eight algorithms' connections, each modulation path's delay by the operator
// order (against an explicit rebuild of the channel) and timbres,
// feedback, the DAC and pan gating, the YM2612 output ladder and the register
// interface (key-on codes, the F-number latch).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/sound/fm/fm_internal.h"
#include "tests/sound/fm_rig.h"
#include "tests/support/spectrum.h"

namespace {

using fmtest::Rig;
using fm::Variant;

// --- pitch --------------------------------------------------------------------

struct PitchCase {
  uint32_t fnum, block, mul;
};

const PitchCase kPitch[] = {
    {0x26A, 4, 1}, {0x26A, 4, 0}, {0x26A, 4, 3}, {0x400, 5, 2}, {0x100, 1, 15},
    {0x7FF, 3, 1}, {0x400, 7, 4}, {0x7FF, 7, 1}, {0x26A, 4, 8},
};

double peak_hz(uint32_t fnum, uint32_t block, uint32_t mul, uint32_t dt1) {
  Rig rig;
  rig.voice(0, 7, 0x1, fnum, block);
  rig.op(0, 0, 0x30, uint8_t(dt1 << 4 | mul));
  rig.key(0, 0xF);
  std::vector<double> v = rig.left(65536);
  return spectrum_analyse(v.data(), v.size(), fmtest::kRate).peak_hz;
}

TEST(FmPitch, PeakIsFnumTimesBlockTimesMul) {
  for (const PitchCase& c : kPitch) {
    double mul = c.mul ? c.mul : 0.5;
    double expected = c.fnum * std::ldexp(1.0, int(c.block)) / 2.0 * mul * fmtest::kRate / 1048576.0;
    EXPECT_NEAR(peak_hz(c.fnum, c.block, c.mul, 0), expected, 0.02)
        << "fnum " << c.fnum << " block " << c.block << " mul " << c.mul;
  }
}

// The published DT1 table by key code, as the frequency offset it gives at
// MUL 2 on this clock (one table unit is 53,267 / 2^20 Hz before MUL); DT1 4-7
// subtract what 0-3 add.
struct DetuneCase {
  uint32_t dt1;
  uint32_t fnum, block;
  int key_code;
  double hz;
};
const DetuneCase kDetune[] = {
    {1, 0x100, 0, 0, 0.000},  {2, 0x100, 0, 0, 0.102},  {3, 0x100, 0, 0, 0.203},
    {1, 0x100, 1, 4, 0.102},  {2, 0x100, 1, 4, 0.203},  {3, 0x100, 1, 4, 0.203},
    {1, 0x200, 3, 12, 0.203}, {2, 0x200, 3, 12, 0.406}, {3, 0x200, 3, 12, 0.508},
    {1, 0x380, 4, 17, 0.305}, {2, 0x380, 4, 17, 0.610}, {3, 0x380, 4, 17, 0.813},
    {1, 0x400, 6, 26, 0.610}, {2, 0x400, 6, 26, 1.321}, {3, 0x400, 6, 26, 1.930},
    {1, 0x7FF, 7, 31, 0.813}, {2, 0x7FF, 7, 31, 1.626}, {3, 0x7FF, 7, 31, 2.235},
    {5, 0x400, 6, 26, -0.610}, {7, 0x7FF, 7, 31, -2.235}, {4, 0x7FF, 7, 31, 0.000},
};

TEST(FmPitch, DetuneMovesThePeakByThePublishedTable) {
  double base = 0;
  for (size_t i = 0; i < std::size(kDetune); ++i) {
    const DetuneCase& c = kDetune[i];
    if (i == 0 || c.fnum != kDetune[i - 1].fnum || c.block != kDetune[i - 1].block)
      base = peak_hz(c.fnum, c.block, 2, 0);
    const double offset = peak_hz(c.fnum, c.block, 2, c.dt1) - base;
    EXPECT_NEAR(offset, c.hz, 0.02) << "DT1 " << c.dt1 << " key code " << c.key_code;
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

// --- modulation paths -------------------------------------------------------------

// The documented order of the chip: it computes a channel's operators 1, 3, 2,
// 4, and an output leaves the pipeline too late for the next operator in that
// order, so only operator 4 hears operator 3 in the same sample; through the
// chip's one-sample modulation memory operator 3 hears operator 1 two samples
// late (algorithms 1 and 5) and operator 4 operator 2 one sample late
// (algorithm 3). For each operator (1-4) up to two inputs, each the modulating
// operator (0-3) and how many samples back its output is taken; and how many
// samples back the channel's 9-bit accumulator takes each carrier's output
// (-1: not a carrier). Operator 1 also hears the sum of its own last two
// outputs, shifted by 10 - FB.
struct In {
  int8_t from, late;
};
constexpr In kNo = {-1, 0};
struct Order {
  In in[4][2];
  int8_t carrier[4];
};
const Order kOrder[8] = {
    {{{kNo, kNo}, {{0, 1}, kNo}, {{1, 1}, kNo}, {{2, 0}, kNo}}, {-1, -1, -1, 0}},      // 1 > 2 > 3 > 4
    {{{kNo, kNo}, {kNo, kNo}, {{0, 2}, {1, 1}}, {{2, 0}, kNo}}, {-1, -1, -1, 0}},      // (1 + 2) > 3 > 4
    {{{kNo, kNo}, {kNo, kNo}, {{1, 1}, kNo}, {{0, 1}, {2, 0}}}, {-1, -1, -1, 0}},      // (1 + (2 > 3)) > 4
    {{{kNo, kNo}, {{0, 1}, kNo}, {kNo, kNo}, {{1, 1}, {2, 0}}}, {-1, -1, -1, 0}},      // ((1 > 2) + 3) > 4
    {{{kNo, kNo}, {{0, 1}, kNo}, {kNo, kNo}, {{2, 0}, kNo}}, {-1, 0, -1, 0}},          // (1 > 2) + (3 > 4)
    {{{kNo, kNo}, {{0, 1}, kNo}, {{0, 2}, kNo}, {{0, 1}, kNo}}, {-1, 0, 0, 0}},        // 1 > each of 2, 3, 4
    {{{kNo, kNo}, {{0, 1}, kNo}, {kNo, kNo}, {kNo, kNo}}, {-1, 0, 0, 0}},              // (1 > 2) + 3 + 4
    {{{kNo, kNo}, {kNo, kNo}, {kNo, kNo}, {kNo, kNo}}, {1, 0, 0, 0}},                  // 1 + 2 + 3 + 4
};

// What the chip's operators ran with, sample by sample: the top 10 bits of
// each phase counter, each attenuation << 2, and the channel's output.
struct Recording {
  std::vector<uint32_t> phase[4];
  std::vector<uint32_t> att4[4];
  std::vector<int32_t> out;
};

Recording record(Rig& rig, size_t n) {
  Recording r;
  for (size_t i = 0; i < n; ++i) {
    rig.chip.clock();
    for (int k = 0; k < 4; ++k) {
      r.phase[k].push_back(rig.chip.channel(0).op[k].phase >> 10);
      r.att4[k].push_back(rig.chip.channel(0).op[k].att4);
    }
    r.out.push_back(rig.chip.channel_output(0));
  }
  return r;
}

// The channel's output rebuilt from the recorded phases and attenuations, each
// operator driven by an explicit phase input: the outputs of its modulators
// `late` samples back by the order, summed and halved (operator 1: its
// feedback), the carriers' top 9 bits summed and clipped to 9 bits (with
// `top_bits` false: their whole outputs summed, then cut to 9 bits).
std::vector<int32_t> rebuild(const Recording& r, const Order& order, uint8_t fb, bool top_bits = true) {
  const long n = long(r.out.size());
  std::vector<int32_t> h[4];
  for (auto& v : h) v.assign(size_t(n), 0);
  auto at = [&](int k, long t) { return t < 0 ? 0 : h[k][size_t(t)]; };
  std::vector<int32_t> out(static_cast<size_t>(n));
  for (long t = 0; t < n; ++t) {
    // Every same-sample input comes from a lower-numbered operator.
    for (int k = 0; k < 4; ++k) {
      int32_t mod = 0;
      if (k == 0) {
        mod = fb ? (at(0, t - 1) + at(0, t - 2)) >> (10 - fb) : 0;
      } else {
        for (const In& in : order.in[k])
          if (in.from >= 0) mod += at(in.from, t - in.late);
        mod >>= 1;
      }
      h[k][size_t(t)] = fm::operator_output(r.phase[k][size_t(t)] + uint32_t(mod), r.att4[k][size_t(t)]);
    }
    int32_t sum = 0;
    for (int k = 0; k < 4; ++k)
      if (order.carrier[k] >= 0) sum += at(k, t - order.carrier[k]) >> (top_bits ? 5 : 0);
    out[size_t(t)] = std::clamp(top_bits ? sum : sum >> 5, -256, 255);
  }
  return out;
}

// Operator k and what it feeds, down to the carrier.
uint8_t chain(const Order& order, int k) {
  uint8_t set = uint8_t(1u << k);
  while (order.carrier[k] < 0) {
    int next = -1;
    for (int j = 0; j < 4 && next < 0; ++j)
      for (const In& in : order.in[j])
        if (in.from == k) next = j;
    k = next;
    set |= uint8_t(1u << k);
  }
  return set;
}

// A voice of algorithm alg with the operators of `sounding` at TL `tl` (the
// rest at 127), MULs 1, 3, 2, 5 at about 1.1 kHz (a sample's delay is a clear
// phase step), FB fb; n samples of it.
Recording play_order(Variant v, uint8_t alg, uint8_t sounding, uint8_t fb, uint8_t tl, size_t n = 1500) {
  Rig rig(v);
  rig.voice(0, alg, sounding, 0x2A0, 5);
  const uint8_t mul[4] = {1, 3, 2, 5};
  for (int k = 0; k < 4; ++k) {
    rig.op(0, k, 0x30, mul[k]);
    if ((sounding >> k) & 1) rig.op(0, k, 0x40, tl);
  }
  rig.chan(0, 0xB0, uint8_t(fb << 3 | alg));
  rig.key(0, 0xF);
  return record(rig, n);
}

// Each modulation path of each algorithm sounds on its own (the modulator and
// the operators from the modulated one down to the output; the others at full
// attenuation): the channel's output is the explicit rebuild with the order's
// delay, sample for sample, and with any other delay of that one path it is
// not. Operator 1's feedback sounds the same way through what it feeds.
TEST(FmAlgorithm, EachModulationPathTakesItsModulatorWithTheOrdersDelay) {
  for (Variant v : {Variant::ym2612, Variant::ym3438}) {
    for (uint8_t alg = 0; alg < 8; ++alg) {
      const Order& order = kOrder[alg];
      for (int k = 1; k < 4; ++k) {
        for (int j = 0; j < 2; ++j) {
          const In in = order.in[k][j];
          if (in.from < 0) continue;
          SCOPED_TRACE("algorithm " + std::to_string(alg) + ": operator " + std::to_string(in.from + 1) +
                       " > operator " + std::to_string(k + 1) + (v == Variant::ym2612 ? " (ym2612)" : " (ym3438)"));
          const uint8_t sounding = uint8_t(1u << in.from | chain(order, k));
          const Recording r = play_order(v, alg, sounding, 0, 8);
          EXPECT_EQ(rebuild(r, order, 0), r.out);
          for (int8_t late = 0; late <= 2; ++late) {
            if (late == in.late) continue;
            Order other = order;
            other.in[k][j].late = late;
            EXPECT_NE(rebuild(r, other, 0), r.out) << "the same output with the path " << int(late) << " samples late";
          }
        }
      }
      SCOPED_TRACE("algorithm " + std::to_string(alg) + ": operator 1's feedback");
      const Recording r = play_order(v, alg, chain(order, 0), 6, 8);
      EXPECT_EQ(rebuild(r, order, 6), r.out);
    }
  }
}

// Every algorithm's whole voice, all four operators sounding with feedback,
// loud enough that the carriers' sum clips: the explicit rebuild, sample for
// sample. Each carrier reaches the accumulator as its top 9 bits: with two or
// more carriers, their 14-bit outputs summed first and then cut are not it.
TEST(FmAlgorithm, WholeVoicesFollowTheOrderAndSumTheCarriersTopBits) {
  for (Variant v : {Variant::ym2612, Variant::ym3438}) {
    for (uint8_t alg = 0; alg < 8; ++alg) {
      SCOPED_TRACE("algorithm " + std::to_string(alg) + (v == Variant::ym2612 ? " (ym2612)" : " (ym3438)"));
      const Recording r = play_order(v, alg, 0xF, 5, 4, 3000);
      EXPECT_EQ(rebuild(r, kOrder[alg], 5), r.out);
      int carriers = 0;
      for (int8_t c : kOrder[alg].carrier) carriers += c >= 0;
      if (carriers > 1) {
        EXPECT_NE(rebuild(r, kOrder[alg], 5, false), r.out);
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

// --- timbre ---------------------------------------------------------------------

// A floating-point model of one channel as documented: ideal sines, operator k
// at 8,168 x 2^(-TL / 8) (0.75 dB a TL step), its phase moved by half the
// modulating outputs in 1/1024 cycles, the carriers' sum / 32 within 9 bits. The chip
// computes the operators in the order 1, 3, 2, 4 (kOrder): operator 1 reaches
// what it modulates a sample late (operator 3 two samples late in algorithms 1
// and 5, and the output a sample late in algorithm 7), operator 2 reaches
// operator 3 a sample late and operator 4 a sample late (algorithm 3), and
// operator 3 reaches operator 4 in the same sample. With `delayed` false every
// modulator reaches its operator in the same sample instead.
struct Timbre {
  uint8_t alg;
  uint8_t mul[4], tl[4];
};

std::vector<double> model(const Timbre& t, uint32_t fnum, uint32_t block, size_t n, bool delayed) {
  const double two_pi = 2 * 3.14159265358979323846;
  double inc[4], amp[4];
  for (int k = 0; k < 4; ++k) {
    inc[k] = double((fnum << block) >> 1) * t.mul[k] / 1048576.0;
    amp[k] = 8168.0 * std::exp2(-t.tl[k] / 8.0);
  }
  auto op = [&](int k, size_t i, double mod) {
    return amp[k] * std::sin(two_pi * (double(i + 1) * inc[k] + mod / 2048.0));
  };
  std::vector<double> out(n);
  double last1 = 0, before1 = 0, last2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double o1 = op(0, i, 0);
    const double m1 = delayed ? last1 : o1, m1b = delayed ? before1 : o1;
    double o2 = 0, o3 = 0, sum = 0;
    switch (t.alg) {
      case 0:
        o2 = op(1, i, m1);
        o3 = op(2, i, delayed ? last2 : o2);
        sum = op(3, i, o3);
        break;
      case 1:
        o2 = op(1, i, 0);
        o3 = op(2, i, m1b + (delayed ? last2 : o2));
        sum = op(3, i, o3);
        break;
      case 2:
        o2 = op(1, i, 0);
        o3 = op(2, i, delayed ? last2 : o2);
        sum = op(3, i, m1 + o3);
        break;
      case 3:
        o2 = op(1, i, m1);
        sum = op(3, i, (delayed ? last2 : o2) + op(2, i, 0));
        break;
      case 4:
        o2 = op(1, i, m1);
        sum = o2 + op(3, i, op(2, i, 0));
        break;
      case 5:
        o2 = op(1, i, m1);
        sum = o2 + op(2, i, m1b) + op(3, i, m1);
        break;
      case 6:
        o2 = op(1, i, m1);
        sum = o2 + op(2, i, 0) + op(3, i, 0);
        break;
      default:
        o2 = op(1, i, 0);
        sum = m1 + o2 + op(2, i, 0) + op(3, i, 0);
        break;
    }
    before1 = last1;
    last1 = o1;
    last2 = o2;
    out[i] = std::clamp(sum / 32.0, -256.0, 255.0);  // the channel's 9 bits
  }
  return out;
}

// One patch an algorithm: modulators at TL 16-30 (indexes of about 1-5 rad),
// MUL 1-3, carriers low enough that their sum never clips, so the first six
// harmonics of the note sound (algorithm 7's MULs leave out the 4th and 6th).
const Timbre kTimbres[8] = {
    {0, {1, 1, 2, 1}, {28, 30, 26, 0}},
    {1, {2, 1, 1, 1}, {30, 28, 24, 0}},
    {2, {1, 1, 1, 1}, {20, 20, 20, 0}},
    {3, {3, 1, 2, 1}, {28, 24, 28, 0}},
    {4, {1, 1, 1, 2}, {18, 12, 16, 12}},
    {5, {1, 1, 1, 1}, {18, 16, 16, 16}},
    {6, {1, 1, 1, 3}, {18, 16, 16, 16}},
    {7, {1, 2, 3, 5}, {18, 18, 18, 18}},
};

// The chip's channel output against the model's levels of harmonics 1-6,
// within 0.5 dB; a harmonic the model puts 40 dB below the strongest must stay
// at least 35 dB below it. The same levels without the delays are further off,
// so the test tells the two orders apart.
TEST(FmTimbre, EachAlgorithmsHarmonicsFollowTheOperatorOrder) {
  const uint32_t fnum = 0x284, block = 5;
  const double f = fmtest::tone_hz(fnum, block);
  const size_t n = 32768;
  for (int i = 0; i < 16; ++i) {
    const Timbre& t = kTimbres[i % 8];
    const Variant v = i < 8 ? Variant::ym2612 : Variant::ym3438;
    SCOPED_TRACE(std::string(v == Variant::ym2612 ? "ym2612" : "ym3438") + " algorithm " + std::to_string(t.alg));
    Rig rig(v);
    rig.voice(0, t.alg, 0xF, fnum, block);
    for (int k = 0; k < 4; ++k) {
      rig.op(0, k, 0x30, t.mul[k]);
      rig.op(0, k, 0x40, t.tl[k]);
    }
    rig.key(0, 0xF);
    std::vector<double> chip(n);
    for (size_t i = 0; i < n; ++i) {
      rig.chip.clock();
      chip[i] = rig.chip.channel_output(0);
    }
    const std::vector<double> ref = model(t, fnum, block, n, true), plain = model(t, fnum, block, n, false);
    double level[6], want[6], without[6], top = -1e9;
    for (int h = 0; h < 6; ++h) {
      level[h] = fmtest::db(fmtest::amplitude_at(chip, f * (h + 1)));
      want[h] = fmtest::db(fmtest::amplitude_at(ref, f * (h + 1)));
      without[h] = fmtest::db(fmtest::amplitude_at(plain, f * (h + 1)));
      top = std::max(top, want[h]);
    }
    double worst_without = 0;
    for (int h = 0; h < 6; ++h) {
      if (want[h] < top - 40) {
        EXPECT_LT(level[h], top - 35) << "harmonic " << h + 1;
        continue;
      }
      EXPECT_NEAR(level[h], want[h], 0.5) << "harmonic " << h + 1;
      worst_without = std::max(worst_without, std::fabs(without[h] - want[h]));
    }
    if (t.alg < 7) {
      EXPECT_GT(worst_without, 1.0) << "the patch does not tell the orders apart";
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
