// FM chip state image: a mid-note image restored into a fresh chip continues
// bit for bit, into either variant; save / restore / save is stable; every
// malformed image is refused with the chip unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "runtime/sound/fm/fm_internal.h"
#include "tests/sound/fm_rig.h"

namespace {

using fmtest::Rig;
using fm::Variant;
namespace img = fm::image;

// A busy chip: feedback, SSG-EG cycling, LFO with AM and vibrato, channel-3
// mode, the DAC, and both F-number high bytes latched but not yet applied.
void busy(Rig& rig) {
  for (int ch = 0; ch < 6; ++ch) {
    rig.voice(ch, uint8_t(ch + 2), 0xF, 0x200 + 0x61 * uint32_t(ch), uint32_t(3 + ch % 3));
    for (int k = 0; k < 4; ++k) {
      rig.op(ch, k, 0x30, uint8_t((k + ch) % 8 << 4 | (k + 1)));
      rig.op(ch, k, 0x40, uint8_t(8 + 6 * k));
      rig.op(ch, k, 0x50, uint8_t(k << 6 | 24));
      rig.op(ch, k, 0x60, uint8_t(0x80 | 9));
      rig.op(ch, k, 0x70, 3);
      rig.op(ch, k, 0x80, 0x57);
    }
  }
  rig.chan(0, 0xB0, 6 << 3 | 4);  // feedback
  rig.op(1, 0, 0x90, 0x0A);        // SSG-EG on channel 2: alternate,
  rig.op(1, 1, 0x90, 0x0B);        // alternate and hold (inverted from the first cycle's end),
  rig.op(1, 3, 0x90, 0x0C);        // inverted repeat
  for (int k : {0, 1, 3}) {
    rig.op(1, k, 0x60, 20);
    rig.op(1, k, 0x80, 0xF7);  // SL 15: the cycles reach $200
  }
  rig.reg(0, 0x22, 0x0D);          // LFO rate 5
  rig.chan(2, 0xB4, 0xC0 | 3 << 4 | 6);
  rig.chan(3, 0xB4, 0x80 | 2 << 4 | 7);
  rig.reg(0, 0x27, 0x40);          // channel-3 mode
  rig.reg(0, 0xAD, 4 << 3 | 2);
  rig.reg(0, 0xA9, 0x55);
  rig.reg(0, 0xAE, 5 << 3 | 1);
  rig.reg(0, 0xAA, 0x21);
  rig.reg(0, 0x2B, 0x80);          // DAC
  rig.reg(0, 0x2A, 0xC3);
  for (int ch = 0; ch < 6; ++ch) rig.key(ch, 0xF);
  rig.run(3001);  // between envelope ticks
  rig.chan(1, 0xA4, 6 << 3 | 3);  // latched, not applied
  rig.reg(0, 0xAC, 2 << 3 | 7);
}

std::vector<uint8_t> save(const fm::Chip& chip) {
  std::vector<uint8_t> b(chip.save_state(nullptr, 0));
  EXPECT_EQ(chip.save_state(b.data(), b.size()), b.size());
  return b;
}

void expect_same_run(Rig& a, Rig& b, size_t n) {
  std::vector<fm::StereoSample> x = a.run(n), y = b.run(n);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(x[i].left, y[i].left) << i;
    ASSERT_EQ(x[i].right, y[i].right) << i;
  }
}

TEST(FmState, SizeQueryAndCapacity) {
  fm::Chip chip(Variant::ym2612);
  EXPECT_EQ(chip.save_state(nullptr, 0), img::kSize);
  EXPECT_EQ(fm::Chip::state_size(), img::kSize);
  std::vector<uint8_t> b(img::kSize);
  EXPECT_EQ(chip.save_state(b.data(), img::kSize - 1), 0u);
  EXPECT_EQ(chip.save_state(b.data(), img::kSize), img::kSize);
  EXPECT_EQ(std::memcmp(b.data(), "VKFM", 4), 0);
  EXPECT_EQ(b[img::kVersionAt] | b[img::kVersionAt + 1] << 8, img::kVersion);
  EXPECT_EQ(uint32_t(b[img::kLengthAt] | b[img::kLengthAt + 1] << 8), img::kSize);
}

TEST(FmState, MidNoteImageContinuesBitForBit) {
  for (Variant v : {Variant::ym2612, Variant::ym3438}) {
    Rig a(v), b(v);
    busy(a);
    std::vector<uint8_t> image = save(a.chip);
    ASSERT_TRUE(b.chip.restore_state(image.data(), image.size()));
    EXPECT_EQ(save(b.chip), image);  // save, restore, save: the same bytes
    expect_same_run(a, b, 100000);
    EXPECT_EQ(save(a.chip), save(b.chip));
    // The latched high bytes were kept: the low bytes apply them alike.
    for (Rig* r : {&a, &b}) {
      r->chan(1, 0xA0, 0x44);
      r->reg(0, 0xA8, 0x10);
    }
    EXPECT_EQ(b.chip.channel(1).block, 6);
    expect_same_run(a, b, 5000);
  }
}

TEST(FmState, AnImageRestoresIntoEitherVariant) {
  // The variant only shapes the mix: a YM3438 restored from a YM2612's image
  // produces the same channel values, and its mix is the ladder-free one.
  Rig a(Variant::ym2612), b(Variant::ym3438);
  busy(a);
  std::vector<uint8_t> image = save(a.chip);
  ASSERT_TRUE(b.chip.restore_state(image.data(), image.size()));
  for (int i = 0; i < 20000; ++i) {
    fm::StereoSample y = b.run(1)[0];
    a.run(1);
    int32_t l = 0;
    for (int ch = 0; ch < 6; ++ch) {
      ASSERT_EQ(a.chip.channel_output(ch), b.chip.channel_output(ch)) << i;
      l += b.chip.term(ch, 0);
    }
    ASSERT_EQ(y.left, fm::Chip::scale(l));
  }
}

struct Refusal {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> change;
};

void set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
size_t op_at(int ch, int op) { return img::kOperatorsAt + size_t(ch * 4 + op) * img::kOperatorSize; }
size_t ch_at(int ch) { return img::kChannelsAt + size_t(ch) * img::kChannelSize; }

const Refusal kRefusals[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    {"one byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }},
    {"magic", [](std::vector<uint8_t>& b) { b[0] ^= 1; }},
    {"version", [](std::vector<uint8_t>& b) { set16(b, img::kVersionAt, img::kVersion + 1); }},
    {"flags", [](std::vector<uint8_t>& b) { b[img::kFlagsAt] = 1; }},
    {"length field", [](std::vector<uint8_t>& b) { b[img::kLengthAt] ^= 4; }},
    {"F-number latch", [](std::vector<uint8_t>& b) { b[img::kLatchesAt + 2] = 0x40; }},
    {"channel-3 latch", [](std::vector<uint8_t>& b) { b[img::kLatchesAt + 3] = 0x40; }},
    {"EG counter", [](std::vector<uint8_t>& b) { set16(b, img::kCountersAt, 0x4000); }},
    {"EG sub-tick", [](std::vector<uint8_t>& b) { b[img::kCountersAt + 2] = 3; }},
    {"LFO position", [](std::vector<uint8_t>& b) { b[img::kCountersAt + 3] = 128; }},
    {"LFO divider", [](std::vector<uint8_t>& b) { b[img::kCountersAt + 4] = 45; }},  // rate 5: 45 samples a step
    {"LFO off but moved",
     [](std::vector<uint8_t>& b) {
       b[img::kRegsAt + 0x22] = 0;
       b[img::kCountersAt + 4] = 0;
       b[img::kCountersAt + 3] = 5;
     }},
    {"counter padding", [](std::vector<uint8_t>& b) { b[img::kCountersAt + 7] = 1; }},
    {"F-number", [](std::vector<uint8_t>& b) { set16(b, ch_at(4), 0x800); }},
    {"block", [](std::vector<uint8_t>& b) { b[ch_at(0) + 2] = 8; }},
    {"channel padding", [](std::vector<uint8_t>& b) { b[ch_at(5) + 3] = 1; }},
    {"feedback high", [](std::vector<uint8_t>& b) { set16(b, ch_at(0) + 4, 8192); }},
    {"feedback low", [](std::vector<uint8_t>& b) { set16(b, ch_at(0) + 6, uint16_t(-8193)); }},
    {"channel-3 F-number", [](std::vector<uint8_t>& b) { set16(b, img::kCh3At + 4, 0x800); }},
    {"channel-3 block", [](std::vector<uint8_t>& b) { b[img::kCh3At + 8 + 2] = 9; }},
    {"phase counter", [](std::vector<uint8_t>& b) { b[op_at(2, 1) + 2] = 0x10; }},
    {"attenuation", [](std::vector<uint8_t>& b) { set16(b, op_at(3, 3) + 4, 0x400); }},
    {"envelope phase", [](std::vector<uint8_t>& b) { b[op_at(1, 2) + 6] = 4; }},
    {"key flag", [](std::vector<uint8_t>& b) { b[op_at(0, 0) + 7] = 2; }},
    {"key without its phase", [](std::vector<uint8_t>& b) { b[op_at(0, 1) + 6] = fm::kRelease; }},
    {"SSG inversion flag", [](std::vector<uint8_t>& b) { b[op_at(1, 0) + 8] = 2; }},
    {"operator padding", [](std::vector<uint8_t>& b) { b[op_at(5, 3) + 9] = 1; }},
    {"operator 2's output high", [](std::vector<uint8_t>& b) { set16(b, op_at(0, 1) + 10, 8192); }},
    {"operator 2's output low", [](std::vector<uint8_t>& b) { set16(b, op_at(4, 1) + 10, uint16_t(-8193)); }},
    {"an output beside operator 3", [](std::vector<uint8_t>& b) { b[op_at(5, 2) + 11] = 1; }},
};

TEST(FmState, MalformedImagesAreRefusedWithTheChipUnchanged) {
  Rig a(Variant::ym2612);
  busy(a);
  const std::vector<uint8_t> good = save(a.chip);
  // The busy chip as documented above: its LFO runs at rate 5 and every operator is keyed.
  ASSERT_EQ(good[img::kRegsAt + 0x22], 0x0D);
  ASSERT_EQ(good[op_at(0, 1) + 7], 1);
  EXPECT_FALSE(a.chip.restore_state(nullptr, good.size()));
  for (const Refusal& r : kRefusals) {
    Rig x(Variant::ym2612), twin(Variant::ym2612);
    ASSERT_TRUE(x.chip.restore_state(good.data(), good.size()));
    ASSERT_TRUE(twin.chip.restore_state(good.data(), good.size()));
    std::vector<uint8_t> bad = good;
    r.change(bad);
    EXPECT_FALSE(x.chip.restore_state(bad.data(), bad.size())) << r.what;
    EXPECT_EQ(save(x.chip), good) << r.what;
    expect_same_run(x, twin, 2000);
  }
}

}  // namespace
