// YM2612 glue: the scaling and filter pass (one table), master-cycle
// clocking and the full ring, rendering, audition against twin chips, stored
// forms (round trips, one refusal table over both loads, the digest from the
// saved bytes) and a tone's pitch in the filtered ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/sound/fm/fm_chip.h"
#include "runtime/sound/ym2612.h"
#include "runtime/sound/ym2612_internal.h"
#include "tests/support/spectrum.h"

namespace {

// At 1,008 master cycles per sample this is 888 samples and 676 cycles left over, so the sample
// count differs from frame to frame.
constexpr uint32_t kFrame = 895780;  // master cycles of a mixer frame
// Operators 2 and 3 are swapped in the register map: operator 2 sits at offset 8 and operator 3 at
// 4.
constexpr uint8_t kSlot[4] = {0, 8, 4, 12};  // register offset of operators 1-4

using Writes = std::vector<std::pair<uint8_t, uint8_t>>;  // (port, value)

// Appends one register write as two port writes, address first, because the data port acts on the
// address last latched. Part 0 uses ports 0 and 1, part 1 uses ports 2 and 3: register 0xB4 of
// part 1 becomes (2, 0xB4), (3, d).
void reg(Writes& w, int part, uint8_t a, uint8_t d) {
  w.push_back({uint8_t(part * 2), a});
  w.push_back({uint8_t(part * 2 + 1), d});
}

// Channel ch (0-5): one operator (operator 1), algorithm 7, MUL 1, AR 31, no
// decay; pan bits as given; keyed on.
void one_operator_voice(Writes& w, int ch, uint32_t fnum, uint32_t block, uint8_t pan = 0xC0, uint8_t tl = 0) {
  // Each part holds three channels: channel 4 is channel 1 of part 1.
  const int part = ch / 3, c = ch % 3;
  for (int k = 0; k < 4; ++k) {
    const uint8_t o = uint8_t(kSlot[k] + c);
    reg(w, part, uint8_t(0x30 + o), 0x01);
    // In algorithm 7 all four operators reach the output, so the other three get the greatest
    // attenuation, 127, to leave one plain sine.
    reg(w, part, uint8_t(0x40 + o), k == 0 ? tl : 127);
    reg(w, part, uint8_t(0x50 + o), 0x1F);
    reg(w, part, uint8_t(0x60 + o), 0x00);
    reg(w, part, uint8_t(0x70 + o), 0x00);
    reg(w, part, uint8_t(0x80 + o), 0x0F);
  }
  reg(w, part, uint8_t(0xB0 + c), 0x07);
  reg(w, part, uint8_t(0xB4 + c), pan);
  // The high byte goes first, since the chip holds it until the low byte is written and then takes
  // both. F-number 0x455 in block 3 is sent as 0x1C, then 0x55.
  reg(w, part, uint8_t(0xA4 + c), uint8_t(block << 3 | fnum >> 8));
  reg(w, part, uint8_t(0xA0 + c), uint8_t(fnum));
  // Key-on goes through part 0 for either part. Its channel code skips 3, so channel 4 is sent as
  // 5, and bit 4 keys operator 1 alone.
  reg(w, 0, 0x28, uint8_t(0x10 | (ch < 3 ? ch : ch + 1)));
}

void play(const Writes& w) {
  for (auto [port, value] : w) ym2612_write(port, value);
}
void play(fm::Chip& chip, const Writes& w) {
  for (auto [port, value] : w) chip.write(port, value);
}

// Three voices on channels 1, 2 and 5, panned differently.
Writes three_voices() {
  Writes w;
  one_operator_voice(w, 0, 0x300, 4, 0xC0);
  one_operator_voice(w, 1, 0x455, 3, 0x80);
  one_operator_voice(w, 4, 0x612, 5, 0x40, 8);
  return w;
}

// Takes the size from a call without a buffer, then saves into a buffer of just that size. The
// cases read this layout: image length, image of L bytes, then from 4 + L the accumulator, four
// filter words at +4, the audition mask at +20, four audition filter words at +24, the pending
// count at +40 and the pending frames.
std::vector<uint8_t> section() {
  std::vector<uint8_t> b(ym2612_rb_save(nullptr, 0));
  EXPECT_EQ(ym2612_rb_save(b.data(), b.size()), b.size());
  return b;
}

uint32_t image_length() {
  std::vector<uint8_t> b = section();
  uint32_t v;
  std::memcpy(&v, b.data(), 4);
  return v;
}

// Copies the word out, since an offset that follows the image need not be aligned for a 32-bit
// read.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

// The accumulator, master cycles not yet worth a whole sample, is the first word after the image.
uint32_t accumulator() { return u32_at(section(), 4 + image_length()); }

std::vector<uint8_t> image_of(const fm::Chip& chip) {
  std::vector<uint8_t> b(fm::Chip::state_size());
  EXPECT_EQ(chip.save_state(b.data(), b.size()), b.size());
  return b;
}
// Cuts the length word and everything after the image, leaving bytes that compare directly with
// image_of a twin.
std::vector<uint8_t> glue_image() {
  std::vector<uint8_t> s = section();
  return std::vector<uint8_t>(s.begin() + 4, s.begin() + 4 + u32_at(s, 0));
}

// Reads out every waiting frame, so the ring is empty afterwards. The filtered samples are
// returned and the unfiltered ones handed over on request.
std::vector<int16_t> render_all(std::vector<int16_t>* raw = nullptr) {
  const size_t n = ym2612_samples_available();
  std::vector<int16_t> f(2 * n), r(2 * n);
  EXPECT_EQ(ym2612_render_pair(f.data(), r.data(), n), n);
  if (raw) *raw = r;
  return f;
}

// What the glue makes of a twin chip's output: generate, then the pass.
std::vector<int16_t> twin_filtered(fm::Chip& chip, size_t n, std::vector<int16_t>* raw = nullptr) {
  std::vector<fm::StereoSample> out(n);
  chip.generate(out.data(), n);
  std::vector<int16_t> f(2 * n), r(2 * n);
  // The filter starts at zero, so the result matches the glue only when the glue too has run from
  // its initial state and the twin has generated nothing before.
  Ym2612Filter filter{};
  ym2612_scale_filter(out.data(), n, &filter, f.data(), r.data());
  if (raw) *raw = r;
  return f;
}

class Ym2612Test : public ::testing::Test {
 protected:
  // The glue keeps one global chip, so the mask and the chip are both reset before each case to
  // keep one case's voices out of the next.
  void SetUp() override {
    ym2612_set_audition_channels(YM2612_AUDITION_ALL);
    ym2612_init();
  }
};

// First: the rate needs no chip.
TEST(Ym2612Rate, SampleRate) { EXPECT_EQ(ym2612_sample_rate(), 53267u); }

TEST(Ym2612ScaleFilter, Table) {
  struct Case {
    const char* name;
    Ym2612Filter before;
    int32_t out;       // the chip's output, both sides, for `count` samples
    int count;
    int16_t raw, filtered;  // the last sample's
    Ym2612Filter after;
  };
  // The raw sample is the chip's output times about 0.7617, cut toward zero and then clamped:
  // 1,000 gives 761. The filter works on the value before the clamp: 50,000 scales to 38,085, is
  // reported as 32,767, yet moves the filter to 5,511, in line with 110 for 761. An input clamped
  // first would give about 4,741.
  const Case cases[] = {
      {"-1 truncates toward zero", {}, -1, 1, 0, 0, {{0, 0}, {0, 0}}},
      {"constant 1,000 settles 3 short", {}, 1000, 4000, 761, 758, {{761, 761}, {758, 758}}},
      {"constant -1,000", {}, -1000, 4000, -761, -758, {{-761, -761}, {-758, -758}}},
      {"the first step of 1,000", {}, 1000, 1, 761, 110, {{761, 761}, {110, 110}}},
      {"above the upper bound", {{60000, 60000}, {32767, 32767}}, 80000, 1, 32767, 32767,
       {{60937, 60937}, {32767, 32767}}},
      {"below the lower bound", {{-60000, -60000}, {-32768, -32768}}, -80000, 1, -32768, -32768,
       {{-60937, -60937}, {-32768, -32768}}},
      {"x keeps its unclamped value", {{0, 0}, {0, 0}}, 50000, 1, 32767, 5511, {{38085, 38085}, {5511, 5511}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fm::StereoSample> in(size_t(c.count), fm::StereoSample{c.out, c.out});
    std::vector<int16_t> f(2 * in.size()), r(2 * in.size());
    Ym2612Filter filter = c.before;
    ym2612_scale_filter(in.data(), in.size(), &filter, f.data(), r.data());
    EXPECT_EQ(r.back(), c.raw);
    EXPECT_EQ(f.back(), c.filtered);
    // Frames are interleaved, so back() is the right side of the last frame and the entry before
    // it the left.
    EXPECT_EQ(f[f.size() - 2], c.filtered) << "left as right";
    EXPECT_EQ(filter.prev[0], c.after.prev[0]);
    EXPECT_EQ(filter.prev[1], c.after.prev[1]);
    EXPECT_EQ(filter.out[0], c.after.out[0]);
    EXPECT_EQ(filter.out[1], c.after.out[1]);
  }
}

TEST_F(Ym2612Test, ClockingByMasterCycles) {
  // One cycle short of a sample: nothing is produced and the 1,007 cycles are carried, so the
  // single cycle that follows completes it.
  ym2612_advance(1007);
  EXPECT_EQ(ym2612_samples_available(), 0u);
  EXPECT_EQ(accumulator(), 1007u);
  ym2612_advance(1);
  EXPECT_EQ(ym2612_samples_available(), 1u);
  EXPECT_EQ(accumulator(), 0u);
  render_all();
  ym2612_advance(0);
  EXPECT_EQ(accumulator(), 0u);

  // Mixer frames: 888 or 889 samples as the carry gives them.
  int frames_of[2] = {0, 0};
  for (uint64_t k = 1; k <= 20; ++k) {
    ym2612_advance(kFrame);
    // The difference of two running totals, each rounded down: frame 1 gives 888 and frame 2 gives
    // 1,777 - 888 = 889. The carry goes from 676 to 344 over the same two frames.
    const size_t expected = size_t(k * kFrame / 1008 - (k - 1) * kFrame / 1008);
    ASSERT_EQ(ym2612_samples_available(), expected) << "frame " << k;
    // The frame lasts 888.67 samples, so the expected count is 888 or 889 and the index stays 0 or
    // 1.
    ++frames_of[expected - 888];
    EXPECT_EQ(accumulator(), uint32_t(k * kFrame % 1008));
    render_all();
  }
  EXPECT_GT(frames_of[0], 0);
  EXPECT_GT(frames_of[1], 0);
}

TEST_F(Ym2612Test, FullRingLosesTheSurplusUnclocked) {
  const Writes w = three_voices();
  play(w);
  fm::Chip twin(fm::Variant::ym2612);
  play(twin, w);
  ym2612_advance(100 * 1008);
  int16_t some[2 * 60];
  ASSERT_EQ(ym2612_render(some, 60), 60u);  // read 60, write 100: room is 8,192 - write
  // 9,000 samples are due but 8,092 fit behind the 100 already written. The other 908 are dropped
  // without running the chip, while the 5 cycles below a whole sample are still carried.
  ym2612_advance(9000 * 1008 + 5);
  EXPECT_EQ(ym2612_samples_available(), size_t(YM2612_RING_FRAMES - 60));
  EXPECT_EQ(accumulator(), 5u);
  std::vector<fm::StereoSample> out(YM2612_RING_FRAMES);
  // The twin runs 8,192 samples, the 100 from before plus the 8,092 that fitted. Had the glue
  // clocked the chip for the dropped ones, the two images would differ.
  twin.generate(out.data(), out.size());
  EXPECT_EQ(glue_image(), image_of(twin)) << "the chip ran exactly for the kept samples";
  // Nothing more fits until the ring is read out.
  ym2612_advance(10 * 1008);
  EXPECT_EQ(glue_image(), image_of(twin));
}

TEST_F(Ym2612Test, RenderingInPartsGivesTheSameFrames) {
  const Writes w = three_voices();
  play(w);
  ym2612_advance(3000 * 1008);
  std::vector<int16_t> raw_whole;
  const std::vector<int16_t> whole = render_all(&raw_whole);
  ASSERT_EQ(whole.size(), 2u * 3000);

  // Starts the same chip history over, so the second pass can be compared sample by sample with
  // the first.
  ym2612_init();
  play(w);
  ym2612_advance(3000 * 1008);
  std::vector<int16_t> f(2 * 3000), r(2 * 3000);
  EXPECT_EQ(ym2612_render_pair(f.data(), r.data(), 1000), 1000u);
  EXPECT_EQ(ym2612_samples_available(), 2000u);
  // Missing buffers and a request for 0 frames both return 0 and consume nothing; otherwise the
  // next read would not find all 2,000 frames.
  EXPECT_EQ(ym2612_render_pair(nullptr, nullptr, 500), 0u);
  EXPECT_EQ(ym2612_render_pair(f.data() + 2000, r.data() + 2000, 0), 0u);
  // Asks for more than is waiting. Only the 2,000 remaining frames may be written, because the
  // buffers have room for no more after the first 1,000.
  EXPECT_EQ(ym2612_render_pair(f.data() + 2000, r.data() + 2000, 5000), 2000u);
  EXPECT_EQ(f, whole);
  EXPECT_EQ(r, raw_whole);
  // Both indices are back at 0: a whole ring fits again.
  ym2612_advance(YM2612_RING_FRAMES * 1008);
  EXPECT_EQ(ym2612_samples_available(), size_t(YM2612_RING_FRAMES));
}

TEST_F(Ym2612Test, NormalModeMatchesTheCoresGenerate) {
  Writes w = three_voices();
  reg(w, 0, 0x22, 0x0A);  // LFO on, with vibrato on channel 2
  // Register 0xB5 holds pan and vibrato depth together: 0x80 repeats the left pan the voice
  // already had and 7 is the deepest vibrato.
  reg(w, 0, 0xB5, 0x87);
  fm::Chip twin(fm::Variant::ym2612);
  play(twin, w);
  play(w);
  ym2612_advance(2000 * 1008);
  std::vector<int16_t> raw, twin_raw;
  const std::vector<int16_t> f = render_all(&raw);
  // The twin's filter is run over all 2,000 samples in one call, so equality also shows that the
  // glue keeps its filter state from sample to sample.
  EXPECT_EQ(f, twin_filtered(twin, 2000, &twin_raw));
  EXPECT_EQ(raw, twin_raw);
}

// generate_audition with every channel selected is generate, both mixes;
// also with the DAC on channel 6.
TEST(Ym2612Audition, AllChannelsIsTheFullMix) {
  for (bool dac : {false, true}) {
    SCOPED_TRACE(dac ? "DAC on" : "DAC off");
    Writes w = three_voices();
    one_operator_voice(w, 5, 0x2A0, 4, 0x80);
    if (dac) {
      // Bit 7 of 0x2B puts the DAC in place of channel 6, whose voice was set up just above; 0x2A
      // then gives the DAC's sample.
      reg(w, 0, 0x2B, 0x80);
      reg(w, 0, 0x2A, 0x13);
    }
    fm::Chip a(fm::Variant::ym2612), b(fm::Variant::ym2612);
    play(a, w);
    play(b, w);
    std::vector<fm::StereoSample> gen(700), full(700), sel(700);
    a.generate(gen.data(), gen.size());
    generate_audition(b, full.data(), sel.data(), full.size(), YM2612_AUDITION_ALL);
    for (size_t i = 0; i < gen.size(); ++i) {
      ASSERT_EQ(full[i].left, gen[i].left) << i;
      ASSERT_EQ(full[i].right, gen[i].right) << i;
      ASSERT_EQ(sel[i].left, gen[i].left) << i;
      ASSERT_EQ(sel[i].right, gen[i].right) << i;
    }
    // The chips must also end in the same state, or switching audition on would change what is
    // heard later.
    EXPECT_EQ(image_of(a), image_of(b));
  }
}

// One channel selected: the audition rings hold what a chip playing that
// channel alone gives (each silent channel adds what an unselected one adds),
// through a filter of its own; the normal rings keep the full mix.
TEST_F(Ym2612Test, OneChannelAudition) {
  Writes ch2;
  one_operator_voice(ch2, 1, 0x455, 3, 0x80);
  const Writes all = three_voices();
  // The two twins have separate histories: one plays all three voices for the normal rings, the
  // other channel 2 alone for the audition rings.
  fm::Chip full_twin(fm::Variant::ym2612), solo_twin(fm::Variant::ym2612);
  play(full_twin, all);
  play(solo_twin, ch2);
  play(all);
  ym2612_set_audition_channels(0x02 | 0x80);  // bits above 6 are dropped
  ym2612_advance(1500 * 1008);
  std::vector<int16_t> af(2 * 1500), ar(2 * 1500);
  // Peeking comes before render_all, which would empty the ring and leave nothing to compare.
  ASSERT_EQ(ym2612_peek_audition(af.data(), ar.data(), 1500), 1500u);
  EXPECT_EQ(ym2612_samples_available(), 1500u) << "peeking does not consume";
  std::vector<int16_t> solo_raw;
  EXPECT_EQ(af, twin_filtered(solo_twin, 1500, &solo_raw));
  EXPECT_EQ(ar, solo_raw);
  std::vector<int16_t> full_raw;
  const std::vector<int16_t> normal = render_all();
  EXPECT_EQ(normal, twin_filtered(full_twin, 1500, &full_raw));
  // The mask is stored in the section's audition record.
  EXPECT_EQ(u32_at(section(), 4 + image_length() + 20), 0x02u);
}

// Audition switched on with frames waiting: those are copied into the
// audition rings, and the audition filter starts from the normal one.
TEST_F(Ym2612Test, AuditionTakesOverTheUnreadFrames) {
  play(three_voices());
  ym2612_advance(200 * 1008);
  std::vector<int16_t> normal(2 * 200);
  // This pass asks for the filtered side alone; the unfiltered buffer may be null.
  ASSERT_EQ(ym2612_peek_audition(normal.data(), nullptr, 200), 200u) << "the normal rings while not separate";
  ym2612_set_audition_channels(0x01);
  std::vector<int16_t> copied(2 * 200);
  ASSERT_EQ(ym2612_peek_audition(copied.data(), nullptr, 200), 200u);
  EXPECT_EQ(copied, normal);
  const std::vector<uint8_t> s = section();
  const size_t tail = 4 + image_length();
  // Compares the words at +24 to +36 with those at +4 to +16: the audition filter's previous
  // inputs and outputs against the normal filter's.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(u32_at(s, tail + 24 + 4 * k), u32_at(s, tail + 4 + 4 * k)) << k;
}

TEST_F(Ym2612Test, ToneLandsAtItsPitch) {
  struct Tone {
    uint32_t fnum, block;
  } tones[] = {{617, 4}, {1230, 5}, {0x400, 3}};
  for (const Tone& t : tones) {
    SCOPED_TRACE(testing::Message() << "fnum " << t.fnum << " block " << t.block);
    ym2612_init();
    Writes w;
    one_operator_voice(w, 3, t.fnum, t.block);
    play(w);
    ym2612_advance(8192 * 1008);
    const std::vector<int16_t> f = render_all();
    // The tone is F-number times 2 to the block times the sample rate over 2 to the 21st: 617 in
    // block 4 gives about 250.75 Hz.
    const double expected = double(t.fnum) * double(1u << t.block) * 53267.0 / 2097152.0;
    // Skips the first 500 stereo frames, where the note and the filter start up, and analyses the
    // next 7,000 of the left side, within the 8,192 rendered.
    const SpectrumResult r = spectrum_analyse(f.data() + 2 * 500, 7000, 53267.0, 2, 0);
    EXPECT_NEAR(r.peak_hz, expected, expected * 1e-4);
    EXPECT_GT(r.peak_amplitude, 2000.0);
  }
}

// ---- stored forms ------------------------------------------------------------------

uint64_t fnv(const uint8_t* p, size_t n) {
  uint64_t h = 0x14650FB0739D0383ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

TEST_F(Ym2612Test, RollbackSectionRoundTrips) {
  const std::vector<uint8_t> power_on = section();
  const uint32_t L = u32_at(power_on, 0);
  ASSERT_EQ(L, fm::Chip::state_size());
  // With nothing pending, 48 bytes surround the image: length, accumulator, mask and count at 4
  // bytes each, and two filter states at 16 each.
  ASSERT_EQ(power_on.size(), 48u + L);
  EXPECT_EQ(ym2612_rb_save(std::vector<uint8_t>(power_on.size()).data(), power_on.size() - 1), 0u);

  // Pending frames of every kind, audition keeping its own.
  play(three_voices());
  ym2612_advance(700 * 1008 + 33);
  ym2612_set_audition_channels(0x12);
  ym2612_advance(500 * 1008);
  int16_t first[2 * 100];
  ASSERT_EQ(ym2612_render(first, 100), 100u);
  const std::vector<uint8_t> saved = section();
  // 1,200 samples were made and 100 read. Each of the 1,100 left takes 16 bytes: filtered and
  // unfiltered, normal and audition, each as a stereo pair of 16-bit samples.
  ASSERT_EQ(saved.size(), 48u + L + 16 * 1100);
  ym2612_advance(300 * 1008);
  const std::vector<uint8_t> continued = section();
  // Moves the glue away from the saved state first, so the load has to restore the mask, the chip
  // and the rings itself.
  ym2612_set_audition_channels(YM2612_AUDITION_ALL);
  ym2612_init();
  ASSERT_EQ(ym2612_rb_load(saved.data(), saved.size()), 1);
  EXPECT_EQ(section(), saved);
  EXPECT_EQ(ym2612_samples_available(), 1100u);
  ym2612_advance(300 * 1008);  // the reloaded chip goes on as the original did
  EXPECT_EQ(section(), continued);
}

TEST_F(Ym2612Test, StateFilePartRoundTripsThroughAFile) {
  play(three_voices());
  ym2612_advance(kFrame);
  ym2612_set_audition_channels(0x05);
  ym2612_advance(1000 * 1008 + 700);
  // Empties the rings before the section is taken. The file does not carry them, so the comparison
  // at the end holds only if the count is 0 here too.
  render_all();
  const uint64_t digest = ym2612_cosim_hash();
  const std::vector<uint8_t> before = section();

  const std::string path = ::testing::TempDir() + "ym2612_state.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ym2612_save_state(f), 1);
  EXPECT_EQ(std::ftell(f), long(4 + image_length() + YM2612_STATE_TAIL_SIZE));
  std::fclose(f);
  Writes other;
  one_operator_voice(other, 2, 0x123, 2);
  play(other);
  // Leaves 122 samples waiting and a different chip state. The load has to discard those samples
  // as well as replace the chip.
  ym2612_advance(123457);
  ASSERT_NE(ym2612_cosim_hash(), digest);
  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ym2612_load_state(f), 1);
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(ym2612_cosim_hash(), digest);
  EXPECT_EQ(ym2612_samples_available(), 0u);  // the rings are not part of the file
  EXPECT_EQ(section(), before);
}

TEST_F(Ym2612Test, DigestFromTheSavedBytes) {
  play(three_voices());
  // 999 cycles are left over, so the digest is checked with an accumulator that is not 0.
  ym2612_advance(777 * 1008 + 999);
  const std::vector<uint8_t> s = section();
  const uint32_t L = u32_at(s, 0);
  // Image, accumulator, filter previous inputs and outputs: bytes 4 .. 24 + L.
  EXPECT_EQ(ym2612_cosim_hash(), fnv(s.data() + 4, L + 20));
  const uint64_t with_pending = ym2612_cosim_hash();
  render_all();
  EXPECT_EQ(ym2612_cosim_hash(), with_pending) << "rings are not hashed";
  ym2612_set_audition_channels(0x01);
  EXPECT_EQ(ym2612_cosim_hash(), with_pending) << "audition state is not hashed";
}

// Every refusal of either load: nothing changes, so the next save is the one before.
TEST_F(Ym2612Test, LoadsRefuseMalformedInput) {
  play(three_voices());
  ym2612_advance(40 * 1008 + 17);
  const std::vector<uint8_t> good = section();  // 40 pending frames
  const size_t L = u32_at(good, 0);
  const size_t tail = 4 + L;
  struct Bad {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    bool file;  // also a refusal as a state-file part (its first 4 + L + 40 bytes)
  };
  // Builds a change that overwrites one word. Offset and value are captured by copy because the
  // function outlives the call that made it.
  auto field = [](size_t off, uint32_t v) { return [=](std::vector<uint8_t>& b) { std::memcpy(b.data() + off, &v, 4); }; };
  const Bad cases[] = {
      {"accumulator 1,008", field(tail, 1008), true},
      {"image length above 1 MiB", field(0, YM2612_IMAGE_MAX + 1), true},
      {"audition mask 128", field(tail + 20, 128), true},
      {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }, false},
      {"one byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }, false},
      {"a corrupted image", [](std::vector<uint8_t>& b) { b[4] ^= 0xFF; }, true},
      {"an image one byte short", [&](std::vector<uint8_t>& b) {
         // Length word and image shrink together, so the section stays consistent and it is the
         // image's own size that is refused.
         const uint32_t l = uint32_t(L - 1);
         std::memcpy(b.data(), &l, 4);
         b.erase(b.begin() + 4 + long(L) - 1);
       }, true},
      {"shorter than the image", [&](std::vector<uint8_t>& b) { b.resize(4 + L + 43); }, false},
      {"pending count above 8,192", [&](std::vector<uint8_t>& b) {
         // The section grows to the size this count calls for, so the limit on the count is tested
         // and not a mismatch of lengths.
         const uint32_t p = YM2612_RING_FRAMES + 1;
         b.resize(48 + L + 16 * size_t(p));
         std::memcpy(b.data() + 44 + L, &p, 4);
       }, false},
      {"three bytes", [](std::vector<uint8_t>& b) { b.resize(3); }, true},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = good;
    c.spoil(b);
    EXPECT_EQ(ym2612_rb_load(b.data(), b.size()), 0);
    EXPECT_EQ(section(), good);
    // These faults lie beyond the state-file part. Once cut to its length, the bytes would be a
    // valid file and load.
    if (!c.file) continue;
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    size_t part = b.size();
    // The length word may itself be spoiled, as with one above 1 MiB, so the part is held to the
    // bytes that exist. With three bytes there is no length to read.
    if (part >= 4) part = std::min(part, size_t(4) + u32_at(b, 0) + YM2612_STATE_TAIL_SIZE);
    std::fwrite(b.data(), 1, part, f);
    std::rewind(f);
    EXPECT_EQ(ym2612_load_state(f), 0);
    std::fclose(f);
    EXPECT_EQ(section(), good);
  }
  EXPECT_EQ(ym2612_rb_load(nullptr, good.size()), 0);
  EXPECT_EQ(ym2612_load_state(nullptr), 0);
  EXPECT_EQ(section(), good);
}

}  // namespace
