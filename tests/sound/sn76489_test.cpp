// SN76489 PSG: the chip's edge behaviour (timing, tone and noise steps, the
// filter's settling values), pitch measured on the raw ring, stored forms
// (round trips, one refusal table over both loads, the digest from its field
// list), audition, and the silent-block skip against ticking.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "runtime/sound/sn76489.h"
#include "runtime/sound/sn76489_internal.h"
#include "tests/support/spectrum.h"

namespace {

// One sample per 240 master cycles, about 223,722 Hz; the same as 3,579,545 / 16.
constexpr double kTickRate = 53693175.0 / 240.0;

// A save into a null buffer returns the size needed; the second call must then write exactly that
// many bytes. Saving leaves the chip and its pending samples as they are, so tests may call this
// between any two steps.
std::vector<uint8_t> rb_bytes() {
  std::vector<uint8_t> b(psg_rb_save(nullptr, 0));
  EXPECT_EQ(psg_rb_save(b.data(), b.size()), b.size());
  return b;
}

// Reads the cycles not yet turned into a tick out of the saved section, where they follow the 48
// bytes of the chip record.
uint32_t leftover() {
  std::vector<uint8_t> b = rb_bytes();
  uint32_t v;
  std::memcpy(&v, b.data() + 48, 4);
  return v;
}

// A section with no pending samples around the given record.
std::vector<uint8_t> section(const PsgState& st, uint32_t left = 0, uint32_t mask = 15) {
  // The zero fill also sets the pending count at offset 64 to 0, which has to agree with a section
  // that ends after its header.
  std::vector<uint8_t> b(PSG_RB_HEADER_SIZE, 0);
  std::memcpy(b.data(), &st, sizeof st);
  std::memcpy(b.data() + 48, &left, 4);
  std::memcpy(b.data() + 52, &mask, 4);
  return b;
}

// The fields that are not zero at power-on: tone periods and counters at 1, every channel at
// attenuation 15 (silent), and the noise counter and shift register at their start values. Filter
// history, flip-flops and latch stay 0.
PsgState power_on_record() {
  PsgState st{};
  st.period[0] = st.period[1] = st.period[2] = 1;
  st.counter[0] = st.counter[1] = st.counter[2] = 1;
  st.atten[0] = st.atten[1] = st.atten[2] = st.atten[3] = 15;
  st.noise_counter = 16;
  st.shift = 0x8000;
  return st;
}

// A null first buffer leaves out the filtered samples. The read consumes what it returns and so
// makes room in the ring for later ticks.
std::vector<int16_t> take_raw(size_t n) {
  std::vector<int16_t> raw(n);
  EXPECT_EQ(psg_render_pair(nullptr, raw.data(), n), n);
  return raw;
}

// Whole ticks only, so the leftover cycles stay as they were and n ticks give n samples while the
// ring has room.
void ticks(uint32_t n) { psg_advance(n * PSG_MASTER_CYCLES_PER_TICK); }

// The first byte latches the channel's period register and carries the low 4 bits, the second
// supplies the upper 6, so the two must stay in this order. tone(0, 0x123, 0) writes $83, $12,
// $90.
void tone(int channel, uint16_t period, uint8_t atten) {
  psg_write(uint8_t(0x80 | channel << 5 | (period & 15)));
  psg_write(uint8_t((period >> 4) & 0x3F));
  psg_write(uint8_t(0x90 | channel << 5 | atten));
}

class Sn76489Test : public ::testing::Test {
 protected:
  // The audition mask and the ticking switch are set here explicitly, so a test that changed them
  // or stopped early does not affect the next one.
  void SetUp() override {
    psg_set_audition_channels(PSG_AUDITION_ALL);
    psg_set_reference_ticking(0);
    psg_init();
  }
};

struct EdgeCase {
  const char* name;
  std::function<void()> check;
};

TEST_F(Sn76489Test, EdgeCases) {
  const EdgeCase cases[] = {
      {"239 cycles give nothing, one more gives one sample",
       [] {
         psg_advance(239);
         EXPECT_EQ(psg_samples_available(), 0u);
         psg_advance(1);
         EXPECT_EQ(psg_samples_available(), 1u);
         EXPECT_EQ(leftover(), 0u);
       }},
      {"a mixer frame gives 3,732 samples and leaves 100 cycles",
       [] {
         // 895,780 = 3,732 x 240 + 100.
         psg_advance(895780);
         EXPECT_EQ(psg_samples_available(), 3732u);
         EXPECT_EQ(leftover(), 100u);
         psg_reset_leftover();
         EXPECT_EQ(leftover(), 0u);
       }},
      {"ticks beyond 8,192 unread samples are lost and do not run the chip",
       [] {
         tone(0, 0x123, 0);
         ticks(9000);
         EXPECT_EQ(psg_samples_available(), size_t(PSG_RING_SAMPLES));
         // The digest covers the chip and not the ring, so it can show that the 808 ticks beyond
         // the limit did nothing: it stays put for 5 more ticks and equals that of a fresh chip
         // run for just 8,192.
         const uint64_t lost = psg_cosim_hash();
         ticks(5);
         EXPECT_EQ(psg_cosim_hash(), lost);
         psg_init();
         tone(0, 0x123, 0);
         ticks(8192);
         EXPECT_EQ(psg_cosim_hash(), lost);
       }},
      {"periods 0 and 1 toggle on every tick",
       [] {
         for (uint16_t period : {0, 1}) {
           psg_init();
           tone(0, period, 0);
           ticks(16);
           std::vector<int16_t> raw = take_raw(16);
           // The tone counter starts at 1, so the very first tick already toggles and the run
           // begins on the positive level.
           for (size_t i = 0; i < raw.size(); ++i) EXPECT_EQ(raw[i], i % 2 ? -8191 : 8191) << "tick " << i;
         }
       }},
      {"$9F silences channel 0",
       [] {
         tone(0, 0x40, 0);
         psg_write(0x9F);
         EXPECT_EQ(psg_state_record().atten[0], 15);
         ticks(100);
         for (int16_t v : take_raw(100)) EXPECT_EQ(v, 0);
       }},
      {"$80, $3F set channel 0's period to $3F0; a data byte keeps the low bits",
       [] {
         psg_write(0x80);
         psg_write(0x3F);
         EXPECT_EQ(psg_state_record().period[0], 0x3F0);
         EXPECT_EQ(psg_state_record().latch, 0);
         // $C5 moves the latch to channel 2, so the data byte $12 lands there: $12 << 4 | 5 =
         // $125. Channel 0 must keep its period.
         psg_write(0xC5);  // channel 2, low bits 5
         psg_write(0x12);
         EXPECT_EQ(psg_state_record().period[2], 0x125);
         EXPECT_EQ(psg_state_record().period[0], 0x3F0);
       }},
      {"a noise-control write resets the shift register; periodic noise repeats every 16 shifts",
       [] {
         psg_write(0xE4);  // white, rate 0
         // Long enough for the register to move off its start value; without that the reset below
         // would prove nothing.
         ticks(32 * 5);
         EXPECT_NE(psg_state_record().shift, 0x8000);
         psg_write(0xE0);  // periodic, rate 0
         EXPECT_EQ(psg_state_record().shift, 0x8000);
         EXPECT_EQ(psg_state_record().noise_ctrl, 0);
         std::vector<uint16_t> seen;
         uint16_t last = 0x8000;
         while (seen.size() < 32) {
           ticks(1);
           uint16_t now = psg_state_record().shift;
           // A shift is recognised by the register changing value. The 32 values collected are two
           // full rounds, which the loop below compares with each other.
           if (now != last) seen.push_back(now);
           last = now;
         }
         for (size_t i = 0; i < 16; ++i) {
           EXPECT_EQ(seen[i + 16], seen[i]);
           if (i < 15) {
             EXPECT_NE(seen[i], 0x8000);
           }
         }
         EXPECT_EQ(seen[15], 0x8000);
       }},
      {"white noise at rate 0 shifts every 32 ticks",
       [] {
         psg_write(0xE4);
         std::vector<int> at;
         uint16_t last = psg_state_record().shift;
         for (int t = 1; t <= 32 * 20; ++t) {
           ticks(1);
           uint16_t now = psg_state_record().shift;
           if (now != last) at.push_back(t);
           last = now;
         }
         ASSERT_GE(at.size(), 19u);
         // Only the gaps are checked, so the tick of the first shift is left open; that is also
         // why 19 shifts in 640 ticks are enough.
         for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 32);
       }},
      {"constant raw 1,000 / -1,000 / 8,191 settle at 988 / -988 / 8,182",
       [] {
         // Each row is a frozen chip state: a flip-flop or output bit of 1 adds the channel's
         // level and 0 subtracts it. The second row inverts every sign of the first, so the filter
         // must settle symmetrically around zero.
         struct Hold {
           uint8_t ff[3], att[4], out;
           int16_t raw, settled;
         };
         const Hold holds[] = {
             {{1, 0, 0}, {1, 5, 5, 14}, 0, 1000, 988},    // 6506 - 2590 - 2590 - 326
             {{0, 1, 1}, {1, 5, 5, 14}, 1, -1000, -988},
             {{1, 0, 0}, {0, 15, 15, 15}, 0, 8191, 8182},
         };
         for (const Hold& h : holds) {
           PsgState st = power_on_record();
           for (int c = 0; c < 3; ++c) {
             st.flipflop[c] = h.ff[c];
             st.counter[c] = 100000;  // no toggle for the whole test
           }
           std::memcpy(st.atten, h.att, 4);
           st.noise_out = h.out;
           st.noise_counter = 100000;
           // No sequence of writes sets flip-flops and counters directly, so the state goes in
           // through the rollback load.
           std::vector<uint8_t> b = section(st);
           ASSERT_EQ(psg_rb_load(b.data(), b.size()), 1);
           ticks(2000);
           std::vector<int16_t> f(2000), raw(2000);
           ASSERT_EQ(psg_render_pair(f.data(), raw.data(), 2000), 2000u);
           EXPECT_EQ(raw[0], h.raw);
           EXPECT_EQ(raw[1999], h.raw);
           // Only the last of 2,000 filtered samples is compared, when the filter has settled. It
           // stops short of its input: 988 for a steady 1,000.
           EXPECT_EQ(f[1999], h.settled) << "raw " << h.raw;
         }
       }},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from power-on. The audition mask and ticking switch are set once in SetUp,
    // as no case in the table changes them.
    psg_init();
    c.check();
  }
}

// f = 3,579,545 / (32 N) for tone period N, on each tone channel.
TEST_F(Sn76489Test, PitchFollowsThePeriod) {
  struct Row {
    int channel;
    uint16_t period;
  };
  // Periods from the longest, $3FF, down to 5. For example $0FE = 254 gives 3,579,545 / (32 x
  // 254), about 440.4 Hz.
  const Row rows[] = {{0, 0x3FF}, {1, 0x200}, {2, 0x0FE}, {0, 0x07F}, {1, 0x040}, {2, 0x011}, {0, 0x005}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "channel " << r.channel << " period " << r.period);
    psg_init();
    tone(r.channel, r.period, 2);
    std::vector<int16_t> raw;
    // The ring holds 8,192 samples at most, so it is emptied after each block. The eight blocks
    // join without a gap into 65,536 samples, long enough for a tolerance of 1 in 100,000.
    for (int block = 0; block < 8; ++block) {
      ticks(PSG_RING_SAMPLES);
      std::vector<int16_t> part = take_raw(PSG_RING_SAMPLES);
      raw.insert(raw.end(), part.begin(), part.end());
    }
    SpectrumResult s = spectrum_analyse(raw.data(), raw.size(), kTickRate);
    const double expected = 3579545.0 / (32.0 * r.period);
    EXPECT_NEAR(s.peak_hz, expected, expected * 1e-5);
    EXPECT_NEAR(s.rms, SN_VOL[2], 1.0);  // a square wave's RMS is its level
  }
}

TEST_F(Sn76489Test, RollbackSectionRoundTrips) {
  std::vector<uint8_t> power_on = rb_bytes();
  ASSERT_EQ(power_on.size(), 68u);
  // A buffer one byte too small is refused with 0.
  EXPECT_EQ(psg_rb_save(power_on.data(), 67), 0u);
  ASSERT_EQ(psg_rb_load(power_on.data(), power_on.size()), 1);
  EXPECT_EQ(rb_bytes(), power_on);

  // Pending samples of every kind, audition keeping its own.
  tone(0, 0x0A0, 3);
  tone(1, 0x033, 6);
  psg_write(0xE5);
  psg_write(0xF4);
  ticks(700);
  psg_set_audition_channels(0x2);
  ticks(500);
  int16_t first[100];
  ASSERT_EQ(psg_render(first, 100), 100u);
  const std::vector<uint8_t> saved = rb_bytes();
  // 700 + 500 ticks less the 100 samples read leave 1,100, at 8 bytes each: 16-bit filtered and
  // raw values, for the normal and the audition rings.
  ASSERT_EQ(saved.size(), 68u + 8 * 1100);
  ticks(300);
  const std::vector<uint8_t> continued = rb_bytes();
  // Mask and chip are both put back to other values, so the load has to restore the two of them to
  // pass.
  psg_set_audition_channels(PSG_AUDITION_ALL);
  psg_init();
  ASSERT_EQ(psg_rb_load(saved.data(), saved.size()), 1);
  EXPECT_EQ(rb_bytes(), saved);
  EXPECT_EQ(psg_samples_available(), 1100u);
  ticks(300);  // the reloaded chip goes on as the original did
  EXPECT_EQ(rb_bytes(), continued);
}

TEST_F(Sn76489Test, StateFilePartRoundTripsThroughAFile) {
  tone(2, 0x155, 4);
  psg_write(0xE7);  // white noise at channel 2's rate
  psg_write(0xF1);
  psg_advance(895780);
  psg_set_audition_channels(0x9);
  // Together with the 100 cycles left by the frame this makes 1,100 = 4 x 240 + 140, so the file
  // has to carry a leftover that is not 0.
  psg_advance(1000);
  const uint64_t digest = psg_cosim_hash();
  const std::vector<uint8_t> before = rb_bytes();
  // The first 64 bytes hold the chip record, leftover and mask; the pending count and samples
  // start after them and are not in the file.
  const std::vector<uint8_t> head(before.begin(), before.begin() + 64);

  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(psg_save_state(f), 1);
  EXPECT_EQ(std::ftell(f), long(PSG_STATE_FILE_SIZE));
  // Changes the chip thoroughly before loading, which the digest check confirms; otherwise a load
  // that did nothing would pass.
  tone(2, 0x001, 0);
  psg_advance(123457);
  ASSERT_NE(psg_cosim_hash(), digest);
  std::rewind(f);
  ASSERT_EQ(psg_load_state(f), 1);
  std::fclose(f);
  EXPECT_EQ(psg_cosim_hash(), digest);
  EXPECT_EQ(psg_samples_available(), 0u);  // the rings are not part of the file
  std::vector<uint8_t> again = rb_bytes();
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + 64), head);
}

// Every refusal of either load: nothing changes, so the next save is the one before.
TEST_F(Sn76489Test, LoadsRefuseMalformedInput) {
  tone(0, 0x100, 5);
  ticks(40);
  const std::vector<uint8_t> good = rb_bytes();  // 40 pending samples
  struct Bad {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // Builds a spoiler that overwrites width bytes at an offset with the low bytes of v. The values
  // are captured by copy, since the returned function runs after this call has ended. An offset of
  // + 2 into period, for example, is channel 1's.
  auto field = [](size_t off, uint32_t v, size_t width) {
    return [=](std::vector<uint8_t>& b) { std::memcpy(b.data() + off, &v, width); };
  };
  const Bad cases[] = {
      {"period above $3FF", field(offsetof(PsgState, period) + 2, 0x400, 2)},
      {"flip-flop 2", field(offsetof(PsgState, flipflop) + 1, 2, 1)},
      {"attenuation 16", field(offsetof(PsgState, atten) + 3, 16, 1)},
      {"noise control 8", field(offsetof(PsgState, noise_ctrl), 8, 1)},
      {"divider toggle 2", field(offsetof(PsgState, divider), 2, 1)},
      {"output bit 2", field(offsetof(PsgState, noise_out), 2, 1)},
      {"latch 8", field(offsetof(PsgState, latch), 8, 1)},
      {"leftover 240", field(48, 240, 4)},
      {"audition mask 16", field(52, 16, 4)},
      {"short input", [](std::vector<uint8_t>& b) { b.resize(63); }},
      {"one byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"pending count above 8,192",
       [](std::vector<uint8_t>& b) {
         const uint32_t p = PSG_RING_SAMPLES + 1;
         // The size is made to match the count, 68 + 8 x 8,193 bytes, so the refusal can only come
         // from the limit on the count.
         b.resize(68 + 8 * size_t(p));
         std::memcpy(b.data() + 64, &p, 4);
       }},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = good;
    c.spoil(b);
    EXPECT_EQ(psg_rb_load(b.data(), b.size()), 0);
    EXPECT_EQ(rb_bytes(), good);
    // The state file holds the first 64 bytes (a short file when fewer).
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size() < 64 ? b.size() : 64, f);
    std::rewind(f);
    // The last two cases spoil only bytes from offset 64 on. Their first 64 bytes form a valid
    // file, which would load and empty the rings, so the file load is not tried for them.
    const bool in_file = b.size() < 64 || std::memcmp(b.data(), good.data(), 64) != 0;
    if (in_file) {
      EXPECT_EQ(psg_load_state(f), 0);
    }
    std::fclose(f);
    EXPECT_EQ(rb_bytes(), good);
  }
  EXPECT_EQ(psg_rb_load(nullptr, 68), 0);
  EXPECT_EQ(psg_load_state(nullptr), 0);
  EXPECT_EQ(rb_bytes(), good);
}

TEST_F(Sn76489Test, PowerOnDigestFromTheFieldList) {
  std::vector<uint8_t> bytes;
  // Appends the low n bytes of v, lowest first, so the expected digest does not depend on the
  // layout of the record in memory.
  auto put = [&bytes](uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bytes.push_back(uint8_t(v >> (8 * k)));
  };
  for (int c = 0; c < 3; ++c) put(1, 2);   // periods
  for (int c = 0; c < 3; ++c) put(1, 4);   // tone counters
  for (int c = 0; c < 3; ++c) put(0, 1);   // flip-flops
  for (int c = 0; c < 4; ++c) put(15, 1);  // attenuations
  put(0, 1);                               // noise control
  put(16, 4);                              // noise counter
  put(0x8000, 2);                          // shift register
  put(0, 1), put(0, 1), put(0, 1);         // divider, output bit, latch
  put(0, 4), put(0, 4);                    // y, x
  put(0, 4);                               // leftover
  // Folds in the 47 bytes one at a time, xor before multiply. The result depends on the order, so
  // a field moved or added in the digest changes it.
  uint64_t h = 0x14650FB0739D0383ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  EXPECT_EQ(psg_cosim_hash(), h);
  psg_advance(239);  // only the leftover moves
  EXPECT_NE(psg_cosim_hash(), h);
}

// With one tone channel selected the audition rings hold that channel alone
// (as a chip sounding only that channel renders it) and the normal rings the mix.
TEST_F(Sn76489Test, AuditionOfOneToneChannel) {
  auto run = [](bool both, uint32_t mask, std::vector<int16_t>* aud, std::vector<int16_t>* mix) {
    // With both false, channel 1 gets the same period but attenuation 15: it is silent and its
    // counter still runs. That gives the reference for channel 0 alone.
    psg_set_audition_channels(PSG_AUDITION_ALL);
    psg_init();
    psg_set_audition_channels(mask);
    tone(0, 0x0C8, 1);
    tone(1, 0x021, both ? 0 : 15);
    ticks(3000);
    aud->assign(6000, 0);
    mix->assign(6000, 0);
    // The peek comes first because it leaves the samples in place, while the render below consumes
    // them. Each vector holds the filtered samples in its first half and the raw ones in its
    // second.
    ASSERT_EQ(psg_peek_audition(aud->data(), aud->data() + 3000, 3000), 3000u);
    ASSERT_EQ(psg_render_pair(mix->data(), mix->data() + 3000, 3000), 3000u);
  };
  std::vector<int16_t> aud, mix, alone_aud, alone;
  run(true, 0x1, &aud, &mix);
  run(false, PSG_AUDITION_ALL, &alone_aud, &alone);
  EXPECT_EQ(aud, alone);
  EXPECT_EQ(alone_aud, alone);  // without audition the peek shows the normal rings
  EXPECT_NE(mix, alone);
  // Analyses the raw half of the mix. Period $021 = 33 gives about 3,390 Hz.
  SpectrumResult s = spectrum_analyse(mix.data() + 3000, 3000, kTickRate);
  EXPECT_NEAR(s.peak_hz, 3579545.0 / (32.0 * 0x021), 30.0);  // channel 1 is the louder
}

// The closed-form skip of silent blocks and the constant runs between counter
// events end in the state and samples that ticking one by one gives: from
// random silent states (no writes), and from random sounding states (some with
// a filter history out of the chip's range) with random writes in between.
TEST_F(Sn76489Test, FastFormsMatchReferenceTicking) {
  // The fixed seed repeats the same trials on every run, so a reported trial and step can be
  // reproduced.
  std::mt19937 rng(22);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 600; ++trial) {
    const bool silent = trial % 2 == 0;
    PsgState st = power_on_record();
    for (int c = 0; c < 3; ++c) {
      // A quarter of the periods are 0 to 2, where toggles come fastest; the counters also start
      // at zero, below it, and above the longest period.
      st.period[c] = uint16_t(pick(0, 3) == 0 ? pick(0, 2) : pick(0, 0x3FF));
      st.counter[c] = pick(-3, 1100);
      st.flipflop[c] = uint8_t(pick(0, 1));
    }
    for (int c = 0; c < 4; ++c) st.atten[c] = uint8_t(silent || pick(0, 3) == 0 ? 15 : pick(0, 15));
    st.noise_ctrl = uint8_t(pick(0, 7));
    st.noise_counter = pick(-3, 70);
    st.shift = uint16_t(pick(0, 0xFFFF));
    st.divider = uint8_t(pick(0, 1));
    st.noise_out = uint8_t(pick(0, 1));
    st.latch = uint8_t(pick(0, 7));
    // Silent trials keep the filter history at 0 from the power-on record.
    if (!silent) {
      const bool wild = pick(0, 4) == 0;  // outside what the chip produces: the filter saturates
      st.x = wild ? pick(-2000000000, 2000000000) : pick(-32764, 32764);
      st.y = wild ? pick(-2000000000, 2000000000) : pick(-32768, 32767);
    }
    const uint32_t mask = pick(0, 1) ? 15u : uint32_t(pick(0, 14));
    // 239 is the highest leftover the load accepts; 240 would already be a whole tick.
    const std::vector<uint8_t> start = section(st, uint32_t(pick(0, 239)), mask);
    struct Step {
      int kind;  // 0 advance, 1 write, 2 render part
      uint32_t value;
    };
    std::vector<Step> steps;
    for (int k = pick(1, 8); k > 0; --k) {
      // Silent trials only advance and render, since a random write could make a channel sound.
      const int kind = silent ? pick(0, 3) == 0 ? 2 : 0 : pick(0, 2);
      // 600,000 cycles are 2,500 ticks. The rarer range reaches 10,000 ticks, more than the ring
      // holds, so the loss of ticks at a full ring is compared as well.
      const uint32_t value = kind == 0 ? uint32_t(pick(0, 3) ? pick(0, 600000) : pick(0, 2400000))
                             : kind == 1 ? uint32_t(pick(0, 255))
                                         : uint32_t(pick(0, 6000));
      steps.push_back({kind, value});
    }
    std::vector<std::vector<uint8_t>> result[2];
    // Pass 0 uses the fast forms and pass 1 ticks one by one, both from the same section and
    // through the same steps.
    for (int reference = 0; reference < 2; ++reference) {
      psg_set_reference_ticking(reference);
      ASSERT_EQ(psg_rb_load(start.data(), start.size()), 1);
      for (const Step& step : steps) {
        std::vector<int16_t> drop(step.value);
        if (step.kind == 0) psg_advance(step.value);
        if (step.kind == 1) psg_write(uint8_t(step.value));
        if (step.kind == 2) psg_render(drop.data(), drop.size());  // later blocks wrap the rings
        // A snapshot after each step, pending samples included, lets the comparison name the first
        // step that differs.
        result[reference].push_back(rb_bytes());
      }
    }
    psg_set_reference_ticking(0);
    for (size_t k = 0; k < steps.size(); ++k)
      ASSERT_EQ(result[0][k], result[1][k]) << "trial " << trial << " step " << k;
  }
}

}  // namespace
