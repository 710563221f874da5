// The mixer over the real chips: block sizes of empty frames, the filter
// bypass before the first frame and its cross-fades later (against the chips
// run directly), and the toggle line of a child process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runtime/sound/audio_event.h"
#include "runtime/sound/mixer.h"
#include "runtime/sound/mixer_internal.h"
#include "runtime/sound/sn76489.h"
#include "runtime/sound/ym2612.h"
#include "tests/support/child_process.h"

namespace {

constexpr uint32_t kFrame = 895780;
constexpr size_t kFmCap = 4096, kPsgCap = 16384;  // the simulation step's scratch capacities

struct Blocks {
  std::vector<int16_t> fm, psg;
};

// A PSG tone and a one-operator FM voice, all written at stamp 0.
const std::vector<std::pair<uint8_t, uint8_t>> kWrites = {
    {4, 0xAE}, {4, 0x0F}, {4, 0xB2},                // tone 1: period $0FE, attenuation 2
    {0, 0x31}, {1, 0x01}, {0, 0x41}, {1, 0x00},     // channel 2, operator 1: MUL 1, TL 0
    {0, 0x39}, {1, 0x01}, {0, 0x49}, {1, 0x7F},     // the others silent
    {0, 0x35}, {1, 0x01}, {0, 0x45}, {1, 0x7F},
    {0, 0x3D}, {1, 0x01}, {0, 0x4D}, {1, 0x7F},
    {0, 0x51}, {1, 0x1F}, {0, 0x81}, {1, 0x0F},     // AR 31, RR 15
    {0, 0xB1}, {1, 0x07}, {0, 0xB5}, {1, 0xC0},     // algorithm 7, both sides
    {0, 0xA5}, {1, 0x2C}, {0, 0xA1}, {1, 0xCE},     // block 5, F-number $4CE
    {0, 0x28}, {1, 0x11},                           // key on operator 1
};

void push_writes() {
  for (auto [port, value] : kWrites) audio_event_push(0, port, value);
}

// What the mixer must produce without bypass (filtered) and with it (raw):
// the chips run directly, the writes first, then a whole frame each.
std::vector<Blocks> direct(int frames, bool raw) {
  ym2612_init();
  psg_init();
  for (auto [port, value] : kWrites) {
    if (port == 4) psg_write(value);
    else ym2612_write(port, value);
  }
  std::vector<Blocks> out;
  for (int i = 0; i < frames; ++i) {
    Blocks b;
    ym2612_advance(kFrame);
    psg_advance(kFrame);
    psg_reset_leftover();
    b.fm.resize(2 * ym2612_samples_available());
    b.psg.resize(psg_samples_available());
    std::vector<int16_t> other_fm(b.fm.size()), other_psg(b.psg.size());
    ym2612_render_pair(raw ? other_fm.data() : b.fm.data(), raw ? b.fm.data() : other_fm.data(), b.fm.size() / 2);
    psg_render_pair(raw ? other_psg.data() : b.psg.data(), raw ? b.psg.data() : other_psg.data(), b.psg.size());
    out.push_back(b);
  }
  return out;
}

Blocks drain() {
  static int16_t fm[2 * kFmCap], psg[kPsgCap];
  size_t fm_n = 0, psg_n = 0;
  audio_mixer_drain(kFrame, fm, kFmCap, &fm_n, psg, kPsgCap, &psg_n);
  return {std::vector<int16_t>(fm, fm + 2 * fm_n), std::vector<int16_t>(psg, psg + psg_n)};
}

// The cross-fade rule over a block, from position m toward target.
std::vector<int16_t> blend(const std::vector<int16_t>& f, const std::vector<int16_t>& r, int channels, uint32_t span,
                           uint32_t* m, uint32_t target) {
  std::vector<int16_t> out = f;
  for (size_t i = 0; i < f.size() / channels; ++i) {
    for (int c = 0; c < channels; ++c) {
      const size_t k = i * channels + c;
      if (*m) out[k] = int16_t((int64_t(f[k]) * (span - *m) + int64_t(r[k]) * *m) / int64_t(span));
    }
    if (*m < target) ++*m;
    else if (*m > target) --*m;
  }
  return out;
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_event_queue_reset();
    audio_mixer_set_filter_bypass(0);
    audio_mixer_init();
  }
};

TEST_F(Mixer, EmptyFramesGiveFixedBlockSizes) {
  int of_size[2] = {0, 0};
  for (uint64_t k = 1; k <= 12; ++k) {
    const Blocks b = drain();
    EXPECT_EQ(b.psg.size(), 3732u) << "frame " << k;
    const size_t fm = size_t(k * kFrame / 1008 - (k - 1) * kFrame / 1008);
    ASSERT_EQ(b.fm.size(), 2 * fm) << "frame " << k;
    ++of_size[fm - 888];
  }
  EXPECT_GT(of_size[0], 0);
  EXPECT_GT(of_size[1], 0);
  // No count pointers, no buffers: the chips still run the frame.
  audio_mixer_drain(kFrame, nullptr, 0, nullptr, nullptr, 0, nullptr);
  EXPECT_GE(ym2612_samples_available(), 888u);
  EXPECT_EQ(psg_samples_available(), 3732u);
}

TEST_F(Mixer, WritesReachTheChips) {
  const std::vector<Blocks> filtered = direct(4, false);
  SetUp();
  push_writes();
  for (int i = 0; i < 4; ++i) {
    const Blocks b = drain();
    EXPECT_EQ(b.fm, filtered[size_t(i)].fm) << "frame " << i;
    EXPECT_EQ(b.psg, filtered[size_t(i)].psg) << "frame " << i;
  }
}

TEST_F(Mixer, BypassBeforeTheFirstFrameIsRawAtOnce) {
  const std::vector<Blocks> raw = direct(3, true);
  SetUp();
  audio_mixer_set_filter_bypass(1);
  push_writes();
  for (int i = 0; i < 3; ++i) {
    const Blocks b = drain();
    EXPECT_EQ(b.fm, raw[size_t(i)].fm) << "frame " << i;
    EXPECT_EQ(b.psg, raw[size_t(i)].psg) << "frame " << i;
  }
}

// Switched on after the first frame: 266 FM frames and 1,118 PSG samples of
// cross-fade, then raw; switched off again: the way back.
TEST_F(Mixer, BypassLaterCrossFadesOverFiveMilliseconds) {
  const std::vector<Blocks> f = direct(5, false), r = direct(5, true);
  SetUp();
  push_writes();
  uint32_t m_fm = 0, m_psg = 0;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    if (i == 1) audio_mixer_set_filter_bypass(1);
    if (i == 3) audio_mixer_set_filter_bypass(0);
    const bool on = i == 1 || i == 2;
    const Blocks b = drain();
    const std::vector<int16_t> want_fm = blend(f[size_t(i)].fm, r[size_t(i)].fm, 2, 266, &m_fm, on ? 266 : 0);
    const std::vector<int16_t> want_psg = blend(f[size_t(i)].psg, r[size_t(i)].psg, 1, 1118, &m_psg, on ? 1118 : 0);
    EXPECT_EQ(b.fm, want_fm);
    EXPECT_EQ(b.psg, want_psg);
    uint32_t pos_fm = 0, pos_psg = 0;
    mixer_filter_positions(&pos_fm, &pos_psg);
    EXPECT_EQ(pos_fm, on ? 266u : 0u);
    EXPECT_EQ(pos_psg, on ? 1118u : 0u);
    if (i == 1) {
      // The fade starts filtered and is raw from frame 266 / sample 1,118 on.
      EXPECT_EQ(b.fm[0], f[1].fm[0]);
      EXPECT_EQ(std::vector<int16_t>(b.fm.begin() + 2 * 266, b.fm.end()),
                std::vector<int16_t>(r[1].fm.begin() + 2 * 266, r[1].fm.end()));
      EXPECT_EQ(std::vector<int16_t>(b.psg.begin() + 1118, b.psg.end()),
                std::vector<int16_t>(r[1].psg.begin() + 1118, r[1].psg.end()));
      EXPECT_NE(b.psg, r[1].psg);
    }
  }
}

// Audition of PSG tone 0 alone (silent here) and no FM channel: both blocks
// are what a frame without any write gives.
TEST_F(Mixer, AuditionLeavesOutTheUnselectedChannels) {
  std::vector<Blocks> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(drain());
  SetUp();
  push_writes();
  audio_mixer_set_audition(1, 1u << 7);
  for (int i = 0; i < 3; ++i) {
    const Blocks b = drain();
    EXPECT_EQ(b.fm, silent[size_t(i)].fm) << "frame " << i;
    EXPECT_EQ(b.psg, silent[size_t(i)].psg) << "frame " << i;
  }
  audio_mixer_set_audition(0, 0);
  const Blocks all = drain();
  EXPECT_NE(all.psg, silent[0].psg) << "every channel again";
}

// ---- the toggle line, from a child's first drain -------------------------------------

TEST(MixerChild, DrainOnce) {
  if (!std::getenv("VASK_MIXER_CHILD")) GTEST_SKIP() << "run by MixerToggleLine";
  audio_mixer_init();
  audio_mixer_drain(kFrame, nullptr, 0, nullptr, nullptr, 0, nullptr);
}

std::string self_path() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

TEST(MixerToggleLine, PrintedOnlyWithAToggleSet) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    const char* line;  // null: no toggle line
  };
  const Case cases[] = {
      {{}, nullptr},
      {{{"GENESIS_MIXER_NO_LEFTOVER", "1"}}, "[MIXER-TOGGLE] no_spread=0 no_pairguard=0 no_leftover=1 no_clamp=0\n"},
      {{{"GENESIS_MIXER_NO_SPREAD", "yes"}, {"GENESIS_MIXER_NO_CLAMP", "1"}},
       "[MIXER-TOGGLE] no_spread=1 no_pairguard=0 no_leftover=0 no_clamp=1\n"},
      {{{"GENESIS_MIXER_NO_PAIRGUARD", "0"}, {"GENESIS_MIXER_NO_SPREAD", ""}}, nullptr},
      {{{"GENESIS_MIXER_NO_PAIRGUARD", "01"}}, nullptr},
  };
  const std::string self = self_path();
  ASSERT_FALSE(self.empty());
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> env = c.env;
    env.push_back({"VASK_MIXER_CHILD", "1"});
    const ChildResult r = run_child(self, {"--gtest_filter=MixerChild.DrainOnce"}, env);
    SCOPED_TRACE(r.output);
    EXPECT_EQ(r.exit_code, 0);
    if (c.line) {
      EXPECT_NE(r.output.find(c.line), std::string::npos);
    } else {
      EXPECT_EQ(r.output.find("[MIXER-TOGGLE]"), std::string::npos);
    }
  }
}

}  // namespace
