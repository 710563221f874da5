// FM envelope generator against the documented rate tables, scaled to this
// clock (one envelope tick every 3 samples at 53,267 Hz): decay times by rate
// and key code, release times to -20 and -40 dB by RR and key code, the exponential attack and its instant top rates,
// sustain levels in 3 dB steps, and key-on / key-off in every phase.
//
// Times are read from operator 1's attenuation through the chip's read-only
// view (exact to the sample); levels through the output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/sound/fm/fm_internal.h"
#include "tests/sound/fm_rig.h"

namespace {

using fmtest::Rig;

// Documented mean attenuation increase per envelope tick of rate r (4-63): the
// rate's time halves every four rates, and within a group of four the speed
// steps 1, 1.25, 1.5, 1.75; rates 60-63 add 8 a tick.
double mean_increment(int r) {
  if (r >= 60) return 8.0;
  return (4 + r % 4) * std::ldexp(1.0, r / 4) / 16384.0;
}
// How many ticks a rate waits between updates: 2^(11 - r/4) below 48, else 1.
int update_ticks(int r) { return r < 48 ? 1 << (11 - r / 4) : 1; }

struct Key {
  uint32_t fnum, block;
  int code;  // the documented key code of (fnum, block)
};
const Key kKc0 = {0x100, 0, 0}, kKc4 = {0x100, 1, 4}, kKc16 = {0x200, 4, 16}, kKc18 = {0x400, 4, 18},
          kKc30 = {0x400, 7, 30};

int rate_of(int r2, int ks, const Key& k) {
  int r = r2 + (k.code >> (3 - ks));
  return r > 63 ? 63 : r;
}

// Operator 1 alone, under algorithm 7.
Rig& setup(Rig& rig, const Key& k, int ks, uint8_t ar, uint8_t d1r, uint8_t sl_rr, uint8_t d2r = 0) {
  rig.voice(0, 7, 0x1, k.fnum, k.block);
  rig.op(0, 0, 0x50, uint8_t(ks << 6 | ar));
  rig.op(0, 0, 0x60, d1r);
  rig.op(0, 0, 0x70, d2r);
  rig.op(0, 0, 0x80, sl_rr);
  return rig;
}

uint16_t att(const Rig& rig) { return rig.chip.channel(0).op[0].att; }

// Samples until operator 1's attenuation satisfies done (at most limit).
template <typename F>
long samples_until(Rig& rig, F done, long limit) {
  for (long n = 1; n <= limit; ++n) {
    rig.chip.clock();
    if (done(att(rig))) return n;
  }
  return -1;
}

struct RateCase {
  uint8_t r;  // the register value (D1R, or RR)
  int ks;
  Key key;
};

void expect_linear_time(long measured, int rate, const char* what, int reg, int ks, int kc) {
  // 48 dB is half of the 96 dB span (512 of 1,024 units).
  double expected = 512.0 / mean_increment(rate) * 3.0;
  // Allowance: where the first update falls in the rate's wait, and one
  // increment pattern (8 updates) of alignment, plus 1 %.
  double tol = 0.01 * expected + 3.0 * (9 * update_ticks(rate) + 1);
  EXPECT_NEAR(double(measured), expected, tol)
      << what << " " << reg << " KS " << ks << " key code " << kc << " rate " << rate;
}

const RateCase kDecay[] = {
    {8, 0, kKc0},   {9, 1, kKc18},  {12, 2, kKc30}, {16, 3, kKc16}, {20, 0, kKc30},
    {25, 0, kKc0},  {24, 1, kKc30}, {29, 0, kKc4},  {26, 2, kKc16}, {28, 3, kKc30},
};

TEST(FmEnvelope, DecayTimeFollowsTheRateTable) {
  for (const RateCase& c : kDecay) {
    Rig rig;
    setup(rig, c.key, c.ks, 31, c.r, 0xFF);
    rig.key(0, 0xF);
    long n = samples_until(rig, [](uint16_t a) { return a >= 0x200; }, 2000000);
    expect_linear_time(n, rate_of(2 * c.r, c.ks, c.key), "D1R", c.r, c.ks, c.key.code);
  }
}

// Release times from the documented rates: the 4-bit RR is 2 x RR + 1 on the
// 5-bit scale (rate 4 x RR + 2 plus the key-scale part), and each rate's speed
// is the table's (see mean_increment). Milliseconds at this clock until the
// output has fallen 20 dB (213.3 units of 0.09375 dB) and 40 dB (426.7 units).
struct ReleaseCase {
  uint8_t rr;
  int ks;
  Key key;
  double ms_20db, ms_40db;
};
const Key kKc8 = {0x200, 2, 8}, kKc20 = {0x200, 5, 20}, kKc31 = {0x7FF, 7, 31};
const ReleaseCase kRelease[] = {
    {15, 0, kKc16, 1.50, 3.00},        // rate 63 (64 capped)
    {15, 0, kKc0, 1.50, 3.00},         // rate 62
    {13, 0, kKc8, 3.43, 6.87},         // rate 55
    {12, 1, kKc30, 2.40, 4.81},        // rate 57
    {10, 1, kKc4, 27.46, 54.93},       // rate 43
    {8, 0, kKc20, 96.12, 192.24},      // rate 36
    {4, 0, kKc20, 1537.91, 3075.82},   // rate 20
    {1, 3, kKc31, 76.90, 153.79},      // rate 37
    {0, 3, kKc31, 153.79, 307.58},     // rate 33
};

TEST(FmEnvelope, ReleaseTimesByRateAndKeyCode) {
  for (const ReleaseCase& c : kRelease) {
    Rig rig;
    setup(rig, c.key, c.ks, 31, 0, uint8_t(c.rr));
    rig.key(0, 0xF);
    for (int i = 0; i < 8; ++i) rig.chip.clock();
    ASSERT_EQ(att(rig), 0);
    rig.key(0, 0);
    const long limit = long(4.0 * fmtest::kRate);
    const long n20 = samples_until(rig, [](uint16_t a) { return a * 0.09375 >= 20.0; }, limit);
    const long n40 = samples_until(rig, [](uint16_t a) { return a * 0.09375 >= 40.0; }, limit);
    ASSERT_GT(n20, 0);
    ASSERT_GT(n40, 0);
    const double ms20 = 1000.0 * double(n20) / fmtest::kRate, ms40 = ms20 + 1000.0 * double(n40) / fmtest::kRate;
    // Allowance: where the first update falls in the rate's wait, and a few ticks.
    EXPECT_NEAR(ms20, c.ms_20db, 0.03 * c.ms_20db + 0.15)
        << "RR " << int(c.rr) << " KS " << c.ks << " key code " << c.key.code;
    EXPECT_NEAR(ms40, c.ms_40db, 0.03 * c.ms_40db + 0.15)
        << "RR " << int(c.rr) << " KS " << c.ks << " key code " << c.key.code;
  }
}

// Documented attack step: att += (~att x inc) >> 4, from 1,023 until 0.
int attack_steps(int inc) {
  int a = 0x3FF, steps = 0;
  while (a > 0) {
    a += (~a * inc) >> 4;
    ++steps;
  }
  return steps;
}

struct AttackCase {
  uint8_t ar;
  int ks;
  Key key;
};
// Rates that are multiples of four, whose increment pattern is regular: below
// 48 an increment of 1 every second update, from 48 one of 2^((r - 48) / 4) a tick.
const AttackCase kAttack[] = {
    {8, 3, kKc16}, {8, 2, kKc16}, {12, 0, kKc0},  {20, 0, kKc0},
    {22, 2, kKc16}, {24, 0, kKc0}, {26, 3, kKc4}, {28, 1, kKc16},
};

TEST(FmEnvelope, AttackIsExponentialAtTheTableRate) {
  for (const AttackCase& c : kAttack) {
    int rate = rate_of(2 * c.ar, c.ks, c.key);
    ASSERT_EQ(rate % 4, 0);
    Rig rig;
    setup(rig, c.key, c.ks, c.ar, 0, 0x0F);
    rig.key(0, 0xF);
    long n = samples_until(rig, [](uint16_t a) { return a == 0; }, 2000000);
    double ticks_per_step = rate < 48 ? 2.0 * update_ticks(rate) : 1.0;
    int inc = rate < 48 ? 1 : 1 << ((rate - 48) / 4);
    double expected = attack_steps(inc) * ticks_per_step * 3.0;
    double tol = 0.01 * expected + 3.0 * (2 * update_ticks(rate) + 1);
    EXPECT_NEAR(double(n), expected, tol) << "AR " << int(c.ar) << " KS " << c.ks << " rate " << rate;
  }
}

TEST(FmEnvelope, TopAttackRatesAreInstant) {
  // AR 31 (rate 62 or 63), and AR 30 lifted to 63 by the key scale.
  for (const AttackCase& c : {AttackCase{31, 0, kKc0}, AttackCase{30, 3, kKc30}, AttackCase{31, 3, kKc16}}) {
    Rig rig;
    setup(rig, c.key, c.ks, c.ar, 0, 0x0F);
    rig.key(0, 0xF);
    EXPECT_EQ(att(rig), 0) << "AR " << int(c.ar);
  }
  // AR 29 with no key scale (rate 58) is fast but not instant.
  Rig rig;
  setup(rig, kKc0, 0, 29, 0, 0x0F);
  rig.key(0, 0xF);
  EXPECT_EQ(att(rig), 0x3FF);
}

TEST(FmEnvelope, SustainLevelInThreeDecibelSteps) {
  for (int sl = 0; sl < 16; ++sl) {
    Rig rig;
    // D1R 22 (rate 44) adds 0 or 1 a tick, so it stops exactly on the level.
    setup(rig, kKc0, 0, 31, 22, uint8_t(sl << 4 | 0xF));
    rig.key(0, 0xF);
    for (int i = 0; i < 40000; ++i) rig.chip.clock();
    EXPECT_EQ(att(rig), sl == 15 ? 0x3E0 : sl * 32) << "SL " << sl;  // 32 units are 3 dB; 15 is 93 dB
  }
  // The same levels at the output, for the levels the 9-bit channel resolves.
  auto level = [](int sl) {
    Rig rig;
    setup(rig, {0x26A, 4, 16}, 0, 31, 31, uint8_t(sl << 4 | 0xF));
    rig.key(0, 0xF);
    rig.left(4000);
    return fmtest::rms(rig.left(16384));
  };
  const double full = level(0);
  for (int sl = 1; sl <= 8; ++sl)
    EXPECT_NEAR(fmtest::db(level(sl) / full), -3.01 * sl, 0.15) << "SL " << sl;
}

TEST(FmEnvelope, KeyOnAndKeyOffInAnyPhase) {
  Rig rig;
  setup(rig, kKc16, 0, 12, 14, 0x47);  // AR 12 (rate 24), D1R 14, SL 4 (12 dB), RR 7
  const fm::Operator& o = rig.chip.channel(0).op[0];
  auto run_until = [&](auto done) { return samples_until(rig, done, 2000000) > 0; };

  // Key-off in the attack releases from the level reached.
  rig.key(0, 0xF);
  ASSERT_TRUE(run_until([](uint16_t a) { return a < 0x200; }));
  ASSERT_EQ(o.eg_phase, fm::kAttack);
  uint16_t at = att(rig);
  rig.key(0, 0);
  EXPECT_EQ(o.eg_phase, fm::kRelease);
  EXPECT_EQ(att(rig), at);
  for (int i = 0; i < 3000; ++i) {
    uint16_t before = att(rig);
    rig.chip.clock();
    ASSERT_GE(att(rig), before);
  }
  EXPECT_GT(att(rig), at);

  // Key-on in the release attacks from there: no jump, the phase restarts.
  at = att(rig);
  rig.key(0, 0xF);
  EXPECT_EQ(o.eg_phase, fm::kAttack);
  EXPECT_EQ(att(rig), at);
  EXPECT_EQ(o.phase, 0u);
  ASSERT_TRUE(run_until([](uint16_t a) { return a == 0; }));
  ASSERT_TRUE(run_until([](uint16_t a) { return a >= 4 * 32; }));
  for (int i = 0; i < 8; ++i) rig.chip.clock();
  EXPECT_EQ(o.eg_phase, fm::kSustain);

  // Key-on while keyed changes nothing; key-off in the sustain releases.
  uint32_t phase = o.phase;
  rig.key(0, 0xF);
  EXPECT_EQ(o.phase, phase);
  EXPECT_EQ(o.eg_phase, fm::kSustain);
  rig.key(0, 0);
  EXPECT_EQ(o.eg_phase, fm::kRelease);
  ASSERT_TRUE(run_until([](uint16_t a) { return a == 0x3FF; }));
  // Fully released: the channel is skipped and outputs exactly 0.
  rig.chip.clock();
  EXPECT_EQ(rig.chip.active_mask() & 1, 0);
  EXPECT_EQ(rig.chip.channel_output(0), 0);
}

}  // namespace
